/*
 * Tests TWrenStream, a buffered binary file stream. It checks the fixed little-endian forms of its
 * items, its counted and uncounted strings, its header of magic number, signature and version, and
 * its padding, validation blocks and checkpoints. It also checks the error each read or open
 * raises on short, damaged or unopenable input. Written runs a writer on out.bin in a temporary
 * folder and returns the file's bytes; ReaderOf writes given bytes to in.bin and opens them for
 * reading. Hex spells expected bytes, and ReportCollector captures what header reads send to the
 * stream error sink.
 */
#include "FileTestSupport.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.StreamBuff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace WrenCore;
using ::testing::ElementsAre;

namespace {

// Spaces are skipped and every other pair of characters is read as one base-16 byte. Adjacent
// literals joined with no space, as in the long expectation below, still split correctly because
// each group has an even number of digits.
std::string Hex(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return bytes;
}

// Collects what ReadHeader reports while it is alive.
class ReportCollector {
public:
    ReportCollector() {
        // The sink is installed for the collector's lifetime; the destructor sets it back to
        // nullptr, so later reads run without one.
        SetStreamErrorSink([this](const std::u16string& message) { Reports.push_back(message); });
    }
    ~ReportCollector() { SetStreamErrorSink(nullptr); }
    std::vector<std::u16string> Reports;
};

class StreamTest : public ::testing::Test {
protected:
    // The bytes a writer produces.
    std::string Written(const std::function<void(TWrenStream&)>& writer) {
        auto stream = TWrenStream::CreateWrite(Path("out.bin"));
        writer(stream);
        // The stream is closed before the file is read back, so everything it buffered is on disk.
        stream.Close();
        return FileTestSupport::ReadBytes(Files / "out.bin");
    }
    TWrenStream ReaderOf(const std::string& bytes) {
        FileTestSupport::WriteBytes(Files / "in.bin", bytes);
        return TWrenStream::CreateRead(Path("in.bin"));
    }
    std::u16string Path(const std::string& name) const { return U16(Files / name); }

    FileTestSupport::TempFolder Files;
};

// Runs the action and returns the message of an exception of type E. Other exception types pass
// through, and no exception at all adds a test failure and returns an empty string.
template <typename E> std::u16string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

TEST_F(StreamTest, HeaderBytesAndRoundTrip) {
    // A header is the four magic bytes, a 32-bit little-endian signature length (7), the signature
    // bytes and a 16-bit version (5).
    EXPECT_EQ(Written([](TWrenStream& s) { s.WriteHeader("TRamLog", 5); }),
              Hex("4B 65 53 74 07 00 00 00") + "TRamLog" + Hex("05 00"));

    // 64 characters is the longest signature a header takes; 65 is refused below.
    const std::string longest(64, 'S');
    auto reader = ReaderOf(Written([&](TWrenStream& s) {
        s.WriteHeader(longest, 1);
        s.WriteHeader("TRamLog", 6);
    }));
    EXPECT_EQ(reader.ReadHeader(longest), 1);
    // The position before the second header is saved so it can be read again. ReadHeader with an
    // expected version returns whether the stored version matches; without one it returns the
    // version.
    const auto versionSix = reader.Position();
    EXPECT_EQ(reader.ReadHeader("TRamLog"), 6);
    reader.SetPosition(versionSix);
    EXPECT_FALSE(reader.ReadHeader("TRamLog", 5));
    reader.SetPosition(versionSix);
    EXPECT_TRUE(reader.ReadHeader("TRamLog", 6));
}

TEST_F(StreamTest, HeaderArgumentAssertions) {
    auto writer = TWrenStream::CreateWrite(Path("a.bin"));
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { writer.WriteHeader(std::string(65, 'S'), 1); }),
              u"The Signature cannot be larger the 64 chars!");
    // A refused header writes nothing.
    EXPECT_EQ(writer.Size(), 0);

    auto reader = ReaderOf("KeSt");
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { reader.ReadHeader(""); }),
              u"TWrenStream - No signature provided!");
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { reader.ReadHeader("TRamLog", 0); }),
              u"TWrenStream - Version must be > 0!");
}

TEST_F(StreamTest, DamagedHeadersReportAndReturnZero) {
    const std::string magic = Hex("4B 65 53 74");
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::u16string> reports;
    };
    // Every case reads back 0, but the reports differ. An unknown magic number and version 0 give
    // no report, and a signature count of 65 gives two.
    const Case cases[] = {
        {"short file", "KeS", {u"Cannot read magic number for: TRamLog - Stream read error"}},
        {"other magic", "KeSx" + Hex("07 00 00 00") + "TRamLog" + Hex("05 00"), {}},
        {"signature count 65",
         magic + Hex("41 00 00 00") + std::string(70, 'x'),
         {u"ReadSignature: Signature larger than 64 bytes: 65 bytes",
          u"Cannot read file signature: TRamLog"}},
        {"signature beyond the end",
         magic + Hex("07 00 00 00") + "TRam",
         {u"ReadSignature: Signature length > file size!", u"Cannot read file signature: TRamLog"}},
        {"no signature count",
         magic + Hex("07 00"),
         {u"Cannot read stream signature for: TRamLog - Stream read error"}},
        {"empty signature",
         magic + Hex("00 00 00 00 05 00"),
         {u"Cannot read file signature: TRamLog"}},
        {"other signature",
         magic + Hex("07 00 00 00") + "TRamLoG" + Hex("05 00"),
         {u"Signature mismatch: TRamLog"}},
        {"no version",
         magic + Hex("07 00 00 00") + "TRamLog" + Hex("05"),
         {u"Cannot read stream version for: TRamLog - Stream read error"}},
        {"version 0", magic + Hex("07 00 00 00") + "TRamLog" + Hex("00 00"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportCollector collector;
        auto reader = ReaderOf(c.bytes);
        // Damage of any of these kinds yields 0 rather than an exception.
        EXPECT_EQ(reader.ReadHeader("TRamLog"), 0);
        EXPECT_EQ(collector.Reports, c.reports);
    }
    // Without a sink the same failures go unreported and nothing breaks.
    auto reader = ReaderOf("KeS");
    // This short file sent a report in the table above.
    EXPECT_EQ(reader.ReadHeader("TRamLog"), 0);
}

TEST_F(StreamTest, CountedStrings) {
    // WriteString stores UTF-8 after a 32-bit byte count, so "é" takes 2 bytes. WriteStringA
    // stores its bytes as given.
    EXPECT_EQ(Written([](TWrenStream& s) { s.WriteString(u"\u00e9"); }), Hex("02 00 00 00 C3 A9"));
    EXPECT_EQ(Written([](TWrenStream& s) { s.WriteString(u""); }), Hex("00 00 00 00"));
    EXPECT_EQ(Written([](TWrenStream& s) { s.WriteStringA("ab"); }), Hex("02 00 00 00 61 62"));

    auto reader = ReaderOf(Written([](TWrenStream& s) {
        s.WriteString(u"\u00e9");
        s.WriteString(u"");
        s.WriteString(u"a\U0001F600");
        // Bytes that are not valid UTF-8 still come back unchanged through ReadStringA.
        s.WriteStringA("\xE9t\xE9");
    }));
    EXPECT_EQ(reader.ReadString(), u"\u00e9");
    EXPECT_EQ(reader.ReadString(), u"");
    EXPECT_EQ(reader.ReadString(), u"a\U0001F600");
    EXPECT_EQ(reader.ReadStringA(), "\xE9t\xE9");
    // The four reads used up exactly every byte written.
    EXPECT_EQ(reader.Position(), reader.Size());
}

TEST_F(StreamTest, DamagedCountsFailBeforeAllocating) {
    // A count of FF FF FF FF is 4294967295 bytes, far more than the 2 that follow. Both reads
    // refuse it with this message.
    const std::u16string tooLarge = u"String too large. Trying to read: 4294967295 bytes";
    {
        auto reader = ReaderOf(Hex("FF FF FF FF 61 62"));
        EXPECT_EQ(MessageOf<EStreamError>([&] { reader.ReadString(); }), tooLarge);
    }
    {
        auto reader = ReaderOf(Hex("FF FF FF FF 61 62"));
        EXPECT_EQ(MessageOf<EStreamError>([&] { reader.ReadStringA(); }), tooLarge);
    }
    // The reads without a size test still refuse counts the file cannot hold.
    const std::function<void(TWrenStream&)> uncheckedReads[] = {
        [](TWrenStream& s) { s.ReadByteChunk(); },
        [](TWrenStream& s) { s.ReadChars(s.ReadCardinal()); },
        [](TWrenStream& s) {
            TIntegerArray list{1};
            s.ReadIntegers(list);
        },
        [](TWrenStream& s) {
            TDoubleArray list;
            s.ReadDoubles(list);
        },
    };
    for (const auto& read : uncheckedReads) {
        // The count 0x7FFFFFFF is followed by only 4 bytes. Each of these reads must refuse it
        // with EReadError instead of setting aside room for that many items.
        auto reader = ReaderOf(Hex("FF FF FF 7F 61 62 63 64"));
        EXPECT_EQ(MessageOf<EReadError>([&] { read(reader); }), u"Stream read error");
    }
}

TEST_F(StreamTest, ValidationBlocks) {
    // The pattern is 64 bytes, since 64 bytes of validation padding write it whole. Asking for
    // fewer writes its first bytes (8 gives eight), and asking for more adds zeros (70 gives 6
    // zeros).
    const std::string pattern(TWrenStream::ValidationPattern);
    EXPECT_EQ(Written([](TWrenStream& s) { s.WritePaddingValidation(8); }),
              Hex("3C 23 23 51 75 69 6C 6C"));
    EXPECT_EQ(Written([](TWrenStream& s) { s.WritePaddingValidation(64); }), pattern);
    EXPECT_EQ(Written([](TWrenStream& s) { s.WritePaddingValidation(70); }),
              pattern + std::string(6, '\0'));
    EXPECT_EQ(Written([](TWrenStream& s) { s.WritePadding0(3); }), std::string(3, '\0'));

    {
        auto reader = ReaderOf(pattern + "123456" + "x");
        // Reading 70 checks the pattern and skips the 6 bytes after it, whatever they hold, which
        // leaves "x" unread at position 70.
        reader.ReadPaddingValidation(70);
        EXPECT_EQ(reader.Position(), 70);
    }
    {
        std::string damaged = pattern;
        // Changing one bit at byte 40 is enough to fail the check.
        damaged[40] ^= 1;
        auto reader = ReaderOf(damaged);
        EXPECT_EQ(MessageOf<EStreamError>([&] { reader.ReadPaddingValidation(64); }),
                  u"Invalid checkpoint!!");
    }
    {
        auto reader = ReaderOf(pattern.substr(0, 7));
        EXPECT_EQ(MessageOf<EStreamError>([&] { reader.ReadPaddingValidation(8); }),
                  u"Read beyond stream!");
        EXPECT_EQ(MessageOf<EStreamError>([&] { reader.ReadPadding0(8); }), u"Read beyond stream!");
        // The failed 8-byte reads did not use up the 7 bytes, since this 7-byte read still
        // succeeds and ends at 7.
        reader.ReadPadding0(7);
        EXPECT_EQ(reader.Position(), 7);
    }
}

TEST_F(StreamTest, CheckPoints) {
    const std::string bytes = Written([](TWrenStream& s) { s.WriteCheckPoint("Lines"); });
    // The count 0x15 is 21 bytes: the 16-byte "<*>Checkpoint<*>" prefix plus the 5 bytes of the
    // name.
    EXPECT_EQ(bytes, Hex("15 00 00 00") + "<*>Checkpoint<*>Lines");
    auto reader = ReaderOf(bytes + bytes + bytes);
    EXPECT_TRUE(reader.ReadCheckPoint("Lines"));
    // A name that does not match makes ReadCheckPoint return false; ReadCheckPointE throws
    // instead, with CR LF before the name.
    EXPECT_FALSE(reader.ReadCheckPoint("Line"));
    EXPECT_EQ(MessageOf<EStreamError>([&] { reader.ReadCheckPointE("Other"); }),
              u"Checkpoint failure! \r\nOther");
}

TEST_F(StreamTest, FixedWidthItemsAreLittleEndian) {
    const std::string bytes = Written([](TWrenStream& s) {
        s.WriteBoolean(true);
        s.WriteByte(0xFE);
        s.WriteShortInt(-2);
        s.WriteSmallInt(-2);
        s.WriteWord(0x1234);
        s.WriteCardinal(0x01020304);
        s.WriteInteger(-1);
        s.WriteInt64(-2);
        s.WriteUInt64(0x0102030405060708);
        s.WriteSingle(1.0f);
        s.WriteDouble(1.0);
        s.WriteDate(2.5);
        s.WriteRect({1, -1, 2, 3});
        s.WriteRectF({1.0f, 0, 0, 0});
        s.WriteIntegers({7, -7});
        s.WriteDoubles({});
        s.WriteEnter();
    });
    // In order: boolean, byte, 8-bit ShortInt, 16-bit SmallInt and Word, 32-bit Cardinal and
    // Integer, 64-bit integers, a 4-byte Single, and 8-byte doubles, with the Date as a double.
    // Then come a Rect as four 32-bit integers, a RectF as four singles, the integer list as a
    // count and its items, the empty double list as a count of 0, and CR LF.
    EXPECT_EQ(bytes, Hex("01 FE FE FE FF 34 12 04 03 02 01 FF FF FF FF"
                         "FE FF FF FF FF FF FF FF 08 07 06 05 04 03 02 01"
                         "00 00 80 3F 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 04 40"
                         "01 00 00 00 FF FF FF FF 02 00 00 00 03 00 00 00"
                         "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00"
                         "02 00 00 00 07 00 00 00 F9 FF FF FF 00 00 00 00 0D 0A"));

    // The extra 02 byte shows that any non-zero byte reads as true, and the read after it finds
    // the end.
    auto s = ReaderOf(bytes + Hex("02"));
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_EQ(s.ReadByte(), 0xFE);
    EXPECT_EQ(s.ReadShortInt(), -2);
    EXPECT_EQ(s.ReadSmallInt(), -2);
    EXPECT_EQ(s.ReadWord(), 0x1234);
    EXPECT_EQ(s.ReadCardinal(), 0x01020304u);
    EXPECT_EQ(s.ReadInteger(), -1);
    EXPECT_EQ(s.ReadInt64(), -2);
    EXPECT_EQ(s.ReadUInt64(), 0x0102030405060708u);
    EXPECT_EQ(s.ReadSingle(), 1.0f);
    EXPECT_EQ(s.ReadDouble(), 1.0);
    EXPECT_EQ(s.ReadDate(), 2.5);
    EXPECT_EQ(s.ReadRect(), (TRect{1, -1, 2, 3}));
    EXPECT_EQ(s.ReadRectF(), (TRectF{1.0f, 0, 0, 0}));
    TIntegerArray integers;
    s.ReadIntegers(integers);
    EXPECT_THAT(integers, ElementsAre(7, -7));
    TDoubleArray doubles{1.0};
    // Reading replaces the list's old contents, so an empty stored list leaves it empty.
    s.ReadDoubles(doubles);
    EXPECT_TRUE(doubles.empty());
    EXPECT_TRUE(s.ReadEnter());
    EXPECT_TRUE(s.ReadBoolean()); // any non-zero byte is true
    EXPECT_EQ(MessageOf<EReadError>([&] { s.ReadByte(); }), u"Stream read error");
}

TEST_F(StreamTest, BigEndianReadsAndLineBreaks) {
    auto s = ReaderOf(Hex("00 00 01 02 00 00 01 02 FF FF FF FE 01 02 0A 0D"));
    // Read big-endian, 00 00 01 02 is 258; the same bytes read little-endian are 0x02010000, which
    // is 33619968.
    EXPECT_EQ(s.RevReadCardinal(), 258u);
    EXPECT_EQ(s.ReadCardinal(), 33619968u);
    EXPECT_EQ(s.RevReadInteger(), -2);
    EXPECT_EQ(s.RevReadWord(), 0x0102);
    // LF CR is not CR LF, so ReadEnter returns false, yet it still uses up both bytes and reaches
    // the end.
    EXPECT_FALSE(s.ReadEnter());
    EXPECT_EQ(s.Position(), s.Size());
}

TEST_F(StreamTest, UncountedText) {
    // These write bytes with no count: two raw characters, "é" as UTF-8, then one more.
    EXPECT_EQ(Written([](TWrenStream& s) {
                  s.WriteChars(std::string_view("ab"));
                  s.PushString(u"\u00e9");
                  s.PushAnsi("c");
              }),
              "ab\xC3\xA9"
              "c");

    auto s = ReaderOf("abc\xC3\xA9xyz");
    EXPECT_EQ(s.ReadCharsA(0), "");
    EXPECT_EQ(s.ReadCharsA(1), "a");
    EXPECT_EQ(s.ReadStringACnt(1), "b");
    EXPECT_EQ(s.ReadChars(1), u"c");
    // The count is in bytes: 2 bytes of UTF-8 make the single "é".
    EXPECT_EQ(s.ReadStringCnt(2), u"\u00e9");
    const auto rest = s.Position();
    EXPECT_EQ(MessageOf<EStreamError>([&] { s.ReadStringACnt(100); }),
              u"String too large. Trying to read: 100 bytes");
    EXPECT_EQ(MessageOf<EStreamError>([&] { s.ReadStringCnt(4); }),
              u"String too large. Trying to read: 4 bytes");
    // Counts beyond the bytes left throw without moving the position.
    EXPECT_EQ(s.Position(), rest);
    // TryReadStringA returns up to the given count of the bytes left, and an empty string once
    // none are left.
    EXPECT_EQ(s.TryReadStringA(100), "xyz");
    EXPECT_EQ(s.TryReadStringA(100), "");
    EXPECT_EQ(MessageOf<EReadError>([&] { s.ReadChars(1); }), u"Stream read error");
}

TEST_F(StreamTest, StringLists) {
    const TStringVector items{u"a", u"", u"\u00e9"};
    const std::string bytes = Written([&](TWrenStream& s) { s.WriteStrings(&items); });
    // The count 9 covers each item followed by CR LF, the last one included: 1+2, 0+2 and 2+2
    // bytes.
    EXPECT_EQ(bytes, Hex("09 00 00 00") + "a\r\n\r\n\xC3\xA9\r\n");

    auto s = ReaderOf(bytes + Written([](TWrenStream& w) { w.WriteString(u"a\r\nb\rc\nd\r\n"); }));
    TStringVector list{u"old"};
    // The list's old "old" item is replaced by what was read.
    s.ReadStrings(&list);
    EXPECT_EQ(list, items);
    // A counted string is split at CR LF, lone CR and lone LF, and its final break makes no empty
    // item.
    EXPECT_THAT(s.ReadStrings(), ElementsAre(u"a", u"b", u"c", u"d"));
    EXPECT_EQ(MessageOf<EReadError>([&] { s.ReadStrings(); }), u"Stream read error");

    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { s.WriteStrings(nullptr); }),
              u"TWrenStream.WriteStrings: TSL is nil");
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { s.ReadStrings(nullptr); }),
              u"TWrenStream.ReadStrings: TSL is nil");
}

TEST_F(StreamTest, ByteBlocksAndWholeStreamViews) {
    const std::string bytes = Written([](TWrenStream& s) {
        // PushBytes writes raw bytes, and PushBytesCnt writes a 32-bit count before them. The
        // empty buffers are refused and add nothing, since the total stays at 7 bytes.
        s.PushBytes({1, 2});
        s.PushBytesCnt({3});
        EXPECT_EQ(MessageOf<EAssertionFailed>([&] { s.PushBytes({}); }), u"Buffer is zero!!");
        EXPECT_EQ(MessageOf<EAssertionFailed>([&] { s.PushBytesCnt({}); }), u"Buffer is zero!");
    });
    EXPECT_EQ(bytes, Hex("01 02 01 00 00 00 03"));

    auto s = ReaderOf(bytes + Hex("00 00 00 00"));
    s.SetPosition(2);
    // From offset 2 the counted block {3} is read; the 4 zero bytes after it are a block with no
    // bytes.
    EXPECT_EQ(s.ReadByteChunk(), TBytes{3});
    EXPECT_TRUE(s.ReadByteChunk().empty());
    // AsBytes returns the whole stream whatever the position, and leaves the position at the end.
    EXPECT_EQ(s.AsBytes(), (TBytes{1, 2, 1, 0, 0, 0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(s.Position(), 11);
    EXPECT_EQ(s.AsString(), bytes + Hex("00 00 00 00"));

    auto empty = ReaderOf("");
    EXPECT_TRUE(empty.AsBytes().empty());
    // An empty stream gives no bytes from AsBytes but makes AsString throw.
    EXPECT_EQ(MessageOf<EStreamError>([&] { empty.AsString(); }), u"TWrenStream is empty!");
}

TEST_F(StreamTest, ManyItemsCrossTheBufferBoundaries) {
    // Enough items to refill the 1 MiB read buffer and flush the write buffer many times, with
    // items straddling every boundary, plus blocks larger than either buffer.
    const int count = 200000;
    // A block of 3 MiB plus 5 bytes is larger than both buffers.
    const std::string big(3 * 1048576 + 5, 'z');
    auto writer = TWrenStream::CreateWrite(Path("big.bin"));
    for (int i = 0; i < count; ++i) {
        writer.WriteInteger(i);
        // Every seventh string holds multi-byte characters, which varies the item sizes across
        // buffer boundaries.
        writer.WriteString(i % 7 == 0 ? u"\u00e9t\u00e9" : u"x");
        writer.WriteBoolean(i % 2 == 0);
        if (i == count / 2)
            writer.WriteStringA(big);
    }
    writer.WritePaddingValidation(64);
    const int64_t size = writer.Size();
    writer.Close();
    // Size before Close already counts the buffered bytes: it equals the file's length after
    // Close.
    EXPECT_EQ(static_cast<int64_t>(FileTestSupport::ReadBytes(Files / "big.bin").size()), size);

    auto reader = TWrenStream::CreateRead(Path("big.bin"));
    EXPECT_EQ(reader.Size(), size);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(reader.ReadInteger(), i);
        ASSERT_EQ(reader.ReadString(), i % 7 == 0 ? u"\u00e9t\u00e9" : u"x");
        ASSERT_EQ(reader.ReadBoolean(), i % 2 == 0);
        if (i == count / 2) {
            ASSERT_EQ(reader.ReadStringA(), big);
        }
    }
    reader.ReadPaddingValidation(64);
    EXPECT_EQ(reader.Position(), size);
}

TEST_F(StreamTest, WriteStreamCanBeReadBack) {
    auto s = TWrenStream::CreateWrite(Path("rw.bin"));
    s.WriteCardinal(7);
    s.WriteString(u"ab");
    // 10 bytes: a 4-byte cardinal, a 4-byte count and the 2 bytes of "ab". A write stream can move
    // back and read what it wrote.
    EXPECT_EQ(s.Size(), 10);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadCardinal(), 7u);
    EXPECT_EQ(s.ReadString(), u"ab");
}

TEST_F(StreamTest, FilesThatCannotBeOpened) {
    const auto missing = Path("missing.bin");
    const auto open = MessageOf<EFileError>([&] { TWrenStream::CreateRead(missing); });
    // The message quotes the path and adds the system's error text.
    EXPECT_EQ(open, u"Cannot open file \"" + missing + u"\". No such file or directory");

    const auto inMissingFolder = Path("no/such/folder.bin");
    const auto create = MessageOf<EFileError>([&] { TWrenStream::CreateWrite(inMissingFolder); });
    EXPECT_EQ(create,
              u"Cannot create file \"" + inMissingFolder + u"\". No such file or directory");

    EXPECT_EQ(MessageOf<EFileError>([&] { TWrenStream::CreateRead(Files.Path16()); }),
              u"Cannot open file \"" + Files.Path16() + u"\". Is a directory");
    // An empty name raises the same kind of error.
    EXPECT_THROW(TWrenStream::CreateRead(u""), EFileError);
}

TEST_F(StreamTest, FullDiskFailsTheClose) {
    auto s = TWrenStream::CreateWrite(u"/dev/full");
    s.WriteString(u"lost");
    // /dev/full opens, but writing to it fails for lack of space; the failure comes at Close, when
    // the buffer is written.
    const auto message = MessageOf<EWriteError>([&] { s.Close(); });
    EXPECT_EQ(message, u"Stream write error: No space left on device");
    // A second Close throws nothing.
    s.Close(); // closed once; a second close has nothing left to do
}

} // namespace

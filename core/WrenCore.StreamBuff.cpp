/*
 * Implements TWrenStream, a file stream whose single buffer serves both reading and writing.
 * FBufStart is the buffer's file offset, FBufPos the cursor within it, FBufLen the count of valid
 * bytes and FDirty whether those bytes still need writing. Writes collect in the buffer and reach
 * the file through pwrite at FBufStart on a full buffer, Flush, a seek outside the buffer, or
 * Close. Reads flush first, then refill the buffer with pread. Built on this are little-endian
 * fixed-width items, length-prefixed UTF-8 and byte strings, a magic/signature/version header,
 * checkpoint strings and filler blocks. Header checks report to a process-wide error sink instead
 * of raising.
 */
#include "WrenCore.StreamBuff.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.PrivateFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace WrenCore {

namespace {

constexpr const char* Unit = "WrenCore.StreamBuff";
// WriteCheckPoint puts this prefix before the caller's text and ReadCheckPoint builds the same
// string to compare, so a checkpoint is just a length-prefixed byte string.
constexpr std::string_view CheckPointPrefix = "<*>Checkpoint<*>";
// ReadPaddingValidation compares at most this many pattern bytes through a stack block of the
// pattern's size, and this assert pins that size at 64.
static_assert(TWrenStream::ValidationPattern.size() == 64);

const std::u16string ReadErrorText = u"Stream read error";
const std::u16string WriteErrorText = u"Stream write error";

std::mutex SinkLock;
// Guarded by SinkLock. It is a shared_ptr so that Report can copy it under the lock and call it
// outside, and a concurrent SetStreamErrorSink cannot destroy the function while it runs.
std::shared_ptr<const TStreamErrorSink> Sink;

// The sink is called without SinkLock held, so a sink that calls SetStreamErrorSink itself does
// not block on the non-recursive mutex.
void Report(const std::u16string& message) {
    std::shared_ptr<const TStreamErrorSink> sink;
    {
        std::lock_guard guard(SinkLock);
        sink = Sink;
    }
    // When nothing is installed, or the installed sink tests false, the message is dropped.
    if (!sink || !*sink)
        return;
    try {
        (*sink)(message);
    } catch (...) {
        // A header check never raises; a sink that fails loses only its report.
    }
}

std::u16string Decimal(uint64_t value) {
    return U16(std::to_string(value));
}

// Maps each item type to the unsigned integer of the same width that ReadLE and WriteLE shift
// bytes through: float goes via int32_t to uint32_t, double via int64_t to uint64_t, and an
// integer type to its own unsigned form, e.g. int16_t to uint16_t.
template <typename T>
using UnsignedOf = std::make_unsigned_t<std::conditional_t<
    std::is_floating_point_v<T>, std::conditional_t<sizeof(T) == 4, int32_t, int64_t>, T>>;

[[noreturn]] void RaiseStringTooLarge(uint64_t count) {
    throw EStreamError(u"String too large. Trying to read: " + Decimal(count) + u" bytes");
}

[[noreturn]] void RaiseReadBeyond() {
    // Running out of bytes inside a filler block means a damaged file, not a programming error:
    // it is a stream error, so that whoever loads a file can catch it with the other load errors.
    throw EStreamError(u"Read beyond stream!");
}

// A C path ends at its first NUL, so a name holding one would open a different file; such names
// and empty ones are refused with EINVAL before open.
std::string PathBytes(const std::u16string& fileName) {
    std::string path = Utf16ToUtf8(fileName);
    if (path.empty() || path.find('\0') != std::string::npos)
        throw EFileError(u"Invalid file name \"" + fileName + u"\"", EINVAL);
    return path;
}

} // namespace

// The sink is wrapped outside the lock, so the lock covers only the pointer swap. A sink that
// tests false clears the slot.
void SetStreamErrorSink(TStreamErrorSink sink) {
    auto shared = sink ? std::make_shared<const TStreamErrorSink>(std::move(sink)) : nullptr;
    std::lock_guard guard(SinkLock);
    Sink = std::move(shared);
}

// ---- Opening and closing ----------------------------------------------------------------------

TWrenStream::TWrenStream(const std::u16string& FileName, bool ForWriting) : FFileName(FileName) {
    // PathBytes throws before any handle exists, so a bad name leaves nothing to close.
    const std::string path = PathBytes(FileName);
    const std::u16string failure =
        (ForWriting ? u"Cannot create file \"" : u"Cannot open file \"") + FileName + u"\". ";
    // Writing truncates an existing file and opens it read-write, so FillBuffer's pread also works
    // on a write stream. A new file gets PrivateFileMode, less the umask.
    if (ForWriting)
        FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC,
                         static_cast<mode_t>(PrivateFileMode));
    else
        FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FHandle < 0) {
        // errno is saved at once, before building the message can overwrite it.
        const int error = errno;
        throw EFileError(failure + SysErrorMessage(error), error);
    }
    struct stat info {};
    // A directory opens read-only without error, so it is refused here. info starts zeroed, so
    // when fstat fails S_ISDIR is false and fstat's errno is reported.
    if (::fstat(FHandle, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(FHandle);
        FHandle = -1;
        throw EFileError(failure + SysErrorMessage(error), error);
    }
    // Only a regular file has a meaningful st_size. A device or pipe starts at 0, and Size() then
    // grows only with buffered or written bytes.
    FFileSize = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
    if (ForWriting) {
        FBuffer.resize(WriteBufferSize);
    } else {
        // A small file needs no megabyte of buffer; a large one gets the full read buffer.
        const auto wanted = std::clamp<int64_t>(FFileSize, 4096, ReadBufferSize);
        FBuffer.resize(static_cast<size_t>(wanted));
    }
}

TWrenStream TWrenStream::CreateRead(const std::u16string& FileName) {
    return TWrenStream(FileName, false);
}

TWrenStream TWrenStream::CreateWrite(const std::u16string& FileName) {
    return TWrenStream(FileName, true);
}

TWrenStream::~TWrenStream() {
    try {
        Close();
    } catch (...) {
        // Destructors cannot report; writers that care call Close() and see the error.
    }
}

// Closes the handle even when the flush failed. The flush error wins over a close error. FHandle
// becomes -1 before close, so a second Close, or the destructor after a throw, does nothing.
void TWrenStream::Close() {
    if (FHandle < 0)
        return;
    std::exception_ptr failure;
    try {
        Flush();
    } catch (...) {
        failure = std::current_exception();
    }
    const int handle = FHandle;
    FHandle = -1;
    if (::close(handle) != 0 && !failure) {
        const int error = errno;
        throw EWriteError(WriteErrorText + u": " + SysErrorMessage(error), error);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---- Buffering --------------------------------------------------------------------------------

void TWrenStream::Flush() {
    // Writes [0, FBufLen) at FBufStart and raises the known size to cover it. Buffer, cursor and
    // bytes stay as they were, so reading on from the buffer still works after a flush.
    if (!FDirty)
        return;
    FDirty = false; // a failed write is not retried by a later flush
    WriteThrough(FBuffer.data(), FBufLen);
    FFileSize = std::max(FFileSize, FBufStart + static_cast<int64_t>(FBufLen));
}

// Writes the buffer (or a large block) at FBufStart.
void TWrenStream::WriteThrough(const uint8_t* data, size_t count) {
    // After Close the handle is -1. The error is raised here with EBADF instead of being passed to
    // pwrite.
    if (FHandle < 0)
        throw EWriteError(WriteErrorText + u": the stream is closed", EBADF);
    int64_t offset = FBufStart;
    // pwrite may write fewer bytes than asked, so the loop advances data, count and offset by what
    // was done. pwrite leaves the descriptor's own offset alone, so all placement comes from
    // FBufStart.
    while (count > 0) {
        const ssize_t done = ::pwrite(FHandle, data, count, offset);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            throw EWriteError(WriteErrorText + u": " + SysErrorMessage(error), error);
        }
        // A zero-byte result would repeat forever, so it is raised as EIO.
        if (done == 0)
            throw EWriteError(WriteErrorText, EIO);
        data += done;
        count -= static_cast<size_t>(done);
        offset += done;
    }
}

// Dirty bytes are written first because the buffer is about to be reused. The buffer then moves to
// the current position and fills until full or end of file. FBufLen 0 afterwards means end of
// file.
void TWrenStream::FillBuffer() {
    Flush();
    FBufStart = Position();
    FBufLen = 0;
    FBufPos = 0;
    if (FHandle < 0)
        throw EReadError(ReadErrorText + u": the stream is closed", EBADF);
    while (FBufLen < FBuffer.size()) {
        const ssize_t done = ::pread(FHandle, FBuffer.data() + FBufLen, FBuffer.size() - FBufLen,
                                     FBufStart + static_cast<int64_t>(FBufLen));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            throw EReadError(ReadErrorText + u": " + SysErrorMessage(error), error);
        }
        if (done == 0)
            break;
        FBufLen += static_cast<size_t>(done);
    }
}

// Returns fewer than count bytes only at end of file. With 10 bytes buffered and count 25, for
// example, 10 are copied, the buffer refills from the next offset, and 15 more follow.
size_t TWrenStream::Read(void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        // FBufPos never exceeds FBufLen: each path that moves the cursor stays within the valid
        // bytes or raises FBufLen along with it, so this subtraction cannot wrap.
        const size_t available = FBufLen - FBufPos;
        if (available > 0) {
            const size_t part = std::min(available, count - done);
            std::memcpy(out + done, FBuffer.data() + FBufPos, part);
            FBufPos += part;
            done += part;
            continue;
        }
        FillBuffer();
        if (FBufLen == 0)
            break;
    }
    return done;
}

// Exact-size read. A short read raises EReadError without an errno.
void TWrenStream::ReadBuffer(void* buffer, size_t count) {
    if (Read(buffer, count) != count)
        throw EReadError(ReadErrorText);
}

void TWrenStream::WriteBuffer(const void* buffer, size_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        if (FBufPos == FBuffer.size()) {
            Flush();
            // FBufPos equals the buffer size here, so the next buffer starts exactly where this
            // one ended.
            FBufStart += static_cast<int64_t>(FBufPos);
            FBufLen = 0;
            FBufPos = 0;
        }
        // With FBufLen 0 the cursor sits at FBufStart, which is where WriteThrough writes. When
        // bytes are already buffered, the block goes through the buffer instead so the offsets
        // stay right.
        if (FBufLen == 0 && count >= FBuffer.size()) {
            // A block larger than the buffer goes straight to the file.
            WriteThrough(in, count);
            FBufStart += static_cast<int64_t>(count);
            FFileSize = std::max(FFileSize, FBufStart);
            return;
        }
        const size_t part = std::min(FBuffer.size() - FBufPos, count);
        std::memcpy(FBuffer.data() + FBufPos, in, part);
        FBufPos += part;
        // FBufLen only grows. Overwriting the middle of bytes read earlier keeps the tail valid,
        // and a flush writes the whole [0, FBufLen) back.
        FBufLen = std::max(FBufLen, FBufPos);
        FDirty = true;
        in += part;
        count -= part;
    }
}

// Bytes written but not yet flushed are counted, since the buffer end can lie past the last known
// file size.
int64_t TWrenStream::Size() const {
    return std::max(FFileSize, FBufStart + static_cast<int64_t>(FBufLen));
}

// A target inside the buffer, its end included, only moves the cursor. Anywhere else the buffer is
// flushed and emptied at the target, and the next read refills from there. A target past Size() is
// allowed, and a write there leaves a gap that reads as zeros.
void TWrenStream::SetPosition(int64_t position) {
    if (position < 0)
        throw EArgumentException(u"TWrenStream.SetPosition: negative position");
    if (position >= FBufStart && position <= FBufStart + static_cast<int64_t>(FBufLen)) {
        FBufPos = static_cast<size_t>(position - FBufStart);
        return;
    }
    Flush();
    FBufStart = position;
    FBufLen = 0;
    FBufPos = 0;
}

// Clamped at 0 because the position may lie past the end.
int64_t TWrenStream::Remaining() const {
    return std::max<int64_t>(0, Size() - Position());
}

// Used before a count from the file sizes an allocation, so a damaged count fails at once instead
// of allocating.
void TWrenStream::RequireRemaining(uint64_t count) const {
    if (count > static_cast<uint64_t>(Remaining()))
        throw EReadError(ReadErrorText);
}

// The sum is taken in uint64_t and cannot overflow. At position 90 of a 100-byte stream, for
// example, a Count of 10 passes and 11 raises.
void TWrenStream::CheckStringSize(uint32_t Count) const {
    if (static_cast<uint64_t>(Position()) + Count > static_cast<uint64_t>(Size()))
        RaiseStringTooLarge(Count);
}

// ---- Fixed-width items ------------------------------------------------------------------------

template <typename T> T TWrenStream::ReadLE() {
    uint8_t bytes[sizeof(T)];
    // Fast path when the whole item is already buffered. Otherwise ReadBuffer refills as needed
    // and raises at end of file.
    if (FBufLen - FBufPos >= sizeof(T)) {
        std::memcpy(bytes, FBuffer.data() + FBufPos, sizeof(T));
        FBufPos += sizeof(T);
    } else {
        ReadBuffer(bytes, sizeof(T));
    }
    using U = UnsignedOf<T>;
    // Bytes are assembled least significant first, whatever the machine's order: bytes 0x34 0x12
    // give 0x1234. bit_cast then restores the signed or floating type with the same bits.
    U value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    return std::bit_cast<T>(value);
}

// Inverse of ReadLE. The bytes go straight behind the cursor when they fit, otherwise through
// WriteBuffer, which flushes and moves the buffer.
template <typename T> void TWrenStream::WriteLE(T value) {
    using U = UnsignedOf<T>;
    const U bits = std::bit_cast<U>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    if (FBuffer.size() - FBufPos >= sizeof(T)) {
        std::memcpy(FBuffer.data() + FBufPos, bytes, sizeof(T));
        FBufPos += sizeof(T);
        FBufLen = std::max(FBufLen, FBufPos);
        FDirty = true;
    } else {
        WriteBuffer(bytes, sizeof(T));
    }
}

// One byte, 1 or 0. ReadBoolean takes any nonzero byte as true.
void TWrenStream::WriteBoolean(bool b) {
    WriteLE<uint8_t>(b ? 1 : 0);
}
bool TWrenStream::ReadBoolean() {
    return ReadLE<uint8_t>() != 0;
}
void TWrenStream::WriteByte(uint8_t b) {
    WriteLE(b);
}
uint8_t TWrenStream::ReadByte() {
    return ReadLE<uint8_t>();
}
void TWrenStream::WriteShortInt(int8_t i) {
    WriteLE(i);
}
int8_t TWrenStream::ReadShortInt() {
    return ReadLE<int8_t>();
}
void TWrenStream::WriteSmallInt(int16_t i) {
    WriteLE(i);
}
int16_t TWrenStream::ReadSmallInt() {
    return ReadLE<int16_t>();
}
void TWrenStream::WriteWord(uint16_t w) {
    WriteLE(w);
}
uint16_t TWrenStream::ReadWord() {
    return ReadLE<uint16_t>();
}
void TWrenStream::WriteCardinal(uint32_t c) {
    WriteLE(c);
}
uint32_t TWrenStream::ReadCardinal() {
    return ReadLE<uint32_t>();
}
void TWrenStream::WriteInteger(int32_t i) {
    WriteLE(i);
}
int32_t TWrenStream::ReadInteger() {
    return ReadLE<int32_t>();
}
void TWrenStream::WriteInt64(int64_t i) {
    WriteLE(i);
}
int64_t TWrenStream::ReadInt64() {
    return ReadLE<int64_t>();
}
void TWrenStream::WriteUInt64(uint64_t i) {
    WriteLE(i);
}
uint64_t TWrenStream::ReadUInt64() {
    return ReadLE<uint64_t>();
}
void TWrenStream::WriteSingle(float f) {
    WriteLE(f);
}
float TWrenStream::ReadSingle() {
    return ReadLE<float>();
}
void TWrenStream::WriteDouble(double d) {
    WriteLE(d);
}
double TWrenStream::ReadDouble() {
    return ReadLE<double>();
}
void TWrenStream::WriteDate(TDateTime d) {
    WriteLE(d);
}
TDateTime TWrenStream::ReadDate() {
    return ReadLE<double>();
}

// Four 32-bit integers in the order Left, Top, Right, Bottom, which ReadRect must keep.
void TWrenStream::WriteRect(const TRect& r) {
    WriteInteger(r.Left);
    WriteInteger(r.Top);
    WriteInteger(r.Right);
    WriteInteger(r.Bottom);
}

TRect TWrenStream::ReadRect() {
    TRect r;
    r.Left = ReadInteger();
    r.Top = ReadInteger();
    r.Right = ReadInteger();
    r.Bottom = ReadInteger();
    return r;
}

// Four 32-bit floats in the same order as WriteRect.
void TWrenStream::WriteRectF(const TRectF& r) {
    WriteSingle(r.Left);
    WriteSingle(r.Top);
    WriteSingle(r.Right);
    WriteSingle(r.Bottom);
}

TRectF TWrenStream::ReadRectF() {
    TRectF r;
    r.Left = ReadSingle();
    r.Top = ReadSingle();
    r.Right = ReadSingle();
    r.Bottom = ReadSingle();
    return r;
}

namespace {

// Counts are stored as signed 32-bit integers. A larger array is refused before anything is
// written, so no partial array reaches the stream.
int32_t CountOf(size_t size, const char16_t* what) {
    if (size > static_cast<size_t>(INT32_MAX))
        throw EArgumentException(std::u16string(what) + u": too many elements");
    return static_cast<int32_t>(size);
}

} // namespace

void TWrenStream::WriteIntegers(const TIntegerArray& List) {
    WriteInteger(CountOf(List.size(), u"TWrenStream.WriteIntegers"));
    for (const int32_t value : List)
        WriteInteger(value);
}

void TWrenStream::ReadIntegers(TIntegerArray& List) {
    // Cleared first, so a count rejected below leaves the list empty.
    List.clear();
    const int32_t count = ReadInteger();
    // A count from a damaged file must not size the array beyond what the file can hold.
    if (count < 0)
        throw EReadError(ReadErrorText);
    // The product is taken in uint64_t, so even INT32_MAX times 4 cannot overflow. A count of 1000
    // needs 4000 bytes left.
    RequireRemaining(static_cast<uint64_t>(count) * sizeof(int32_t));
    List.resize(static_cast<size_t>(count));
    for (auto& value : List)
        value = ReadInteger();
}

void TWrenStream::WriteDoubles(const TDoubleArray& List) {
    WriteInteger(CountOf(List.size(), u"TWrenStream.WriteDoubles"));
    for (const double value : List)
        WriteDouble(value);
}

void TWrenStream::ReadDoubles(TDoubleArray& List) {
    List.clear();
    const int32_t count = ReadInteger();
    if (count < 0)
        throw EReadError(ReadErrorText);
    // Same guard with 8 bytes per item.
    RequireRemaining(static_cast<uint64_t>(count) * sizeof(double));
    List.resize(static_cast<size_t>(count));
    for (auto& value : List)
        value = ReadDouble();
}

// Big-endian, most significant byte first, unlike the other readers here: bytes 0x12 0x34 give
// 0x1234.
uint16_t TWrenStream::RevReadWord() {
    uint8_t b[2];
    ReadBuffer(b, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t TWrenStream::RevReadCardinal() {
    uint8_t b[4];
    ReadBuffer(b, 4);
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | static_cast<uint32_t>(b[3]);
}

// Same bits as RevReadCardinal, reinterpreted as signed.
int32_t TWrenStream::RevReadInteger() {
    return static_cast<int32_t>(RevReadCardinal());
}

void TWrenStream::WriteEnter() {
    WriteByte(13);
    WriteByte(10);
}

// Both bytes are consumed even when the first is not 13, so the position always moves by two.
bool TWrenStream::ReadEnter() {
    const uint8_t first = ReadByte();
    const uint8_t second = ReadByte();
    return first == 13 && second == 10;
}

// ---- Text -------------------------------------------------------------------------------------

namespace {

// Lengths are stored as 32-bit cardinals. Larger texts are refused before the length is written.
uint32_t ByteCount(size_t size) {
    if (size > UINT32_MAX)
        throw EArgumentException(u"TWrenStream: a string of more than 4 GiB cannot be stored");
    return static_cast<uint32_t>(size);
}

} // namespace

// The stored count is in UTF-8 bytes, not characters: u"é" is stored with count 2.
void TWrenStream::WriteString(std::u16string_view s) {
    const std::string bytes = Utf16ToUtf8(s);
    WriteCardinal(ByteCount(bytes.size()));
    WriteBuffer(bytes.data(), bytes.size());
}

std::u16string TWrenStream::ReadString() {
    const uint32_t count = ReadCardinal();
    return ReadStringCnt(count);
}

void TWrenStream::WriteStringA(std::string_view s) {
    WriteCardinal(ByteCount(s.size()));
    WriteBuffer(s.data(), s.size());
}

std::string TWrenStream::ReadStringA() {
    const uint32_t count = ReadCardinal();
    return ReadCharsA(count);
}

// No length is written, so the reader must know the byte count.
void TWrenStream::WriteChars(std::string_view s) {
    WriteBuffer(s.data(), s.size());
}

void TWrenStream::WriteChars(std::u16string_view s) {
    const std::string bytes = Utf16ToUtf8(s);
    WriteBuffer(bytes.data(), bytes.size());
}

// Unlike ReadStringCnt, a count beyond the stream raises EReadError rather than the "String too
// large" stream error.
std::u16string TWrenStream::ReadChars(uint32_t Count) {
    if (Count == 0)
        return {};
    RequireRemaining(Count);
    std::string bytes(Count, '\0');
    ReadBuffer(bytes.data(), Count);
    return Utf8ToUtf16(bytes);
}

std::string TWrenStream::ReadCharsA(uint32_t Count) {
    CheckStringSize(Count);
    if (Count == 0)
        return {};
    std::string bytes(Count, '\0');
    ReadBuffer(bytes.data(), Count);
    return bytes;
}

std::u16string TWrenStream::ReadStringCnt(uint32_t Count) {
    CheckStringSize(Count);
    if (Count == 0)
        return {};
    if (FBufLen - FBufPos >= Count) {
        // Decoded straight from the buffer: the common case of a short message.
        const auto* start = reinterpret_cast<const char*>(FBuffer.data() + FBufPos);
        std::u16string text = Utf8ToUtf16(std::string_view(start, Count));
        FBufPos += Count;
        return text;
    }
    std::string bytes(Count, '\0');
    ReadBuffer(bytes.data(), Count);
    return Utf8ToUtf16(bytes);
}

// A short read is not raised. The string is cut to the bytes actually read.
std::string TWrenStream::ReadStringACnt(uint32_t Count) {
    CheckStringSize(Count);
    if (Count == 0)
        return {};
    std::string bytes(Count, '\0');
    bytes.resize(Read(bytes.data(), Count));
    return bytes;
}

// Never raises for lack of data. Count 50 with 20 bytes left reads 20, and with nothing left the
// result is empty.
std::string TWrenStream::TryReadStringA(uint32_t Count) {
    const auto count = static_cast<size_t>(std::min<int64_t>(Count, Remaining()));
    if (count == 0)
        return {};
    std::string bytes(count, '\0');
    bytes.resize(Read(bytes.data(), count));
    return bytes;
}

// Every item, the last included, is followed by CR LF, and the whole is stored as one string.
// ReadStrings splits it back; the final break adds no empty item, so ["a", ""] round-trips. An
// item that holds a line break comes back as several items.
void TWrenStream::WriteStrings(const TStringVector* TSL) {
    WREN_ASSERT(TSL != nullptr, Unit, u"TWrenStream.WriteStrings: TSL is nil");
    std::u16string text;
    for (const auto& item : *TSL) {
        text += item;
        text += u"\r\n";
    }
    WriteString(text);
}

namespace {

// Lines cut at CR LF, CR or LF; a break at the very end starts no further item.
TStringVector SplitLines(std::u16string_view text) {
    TStringVector lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // A line ends at each CR or LF. E.g. "a\r\nb\rc\n" gives a, b, c, and "a\n\nb" gives a, an
        // empty line, b.
        lines.emplace_back(text.substr(start, i - start));
        // CR directly followed by LF is a single break, so the LF is skipped.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

} // namespace

// Replaces whatever TSL held.
void TWrenStream::ReadStrings(TStringVector* TSL) {
    WREN_ASSERT(TSL != nullptr, Unit, u"TWrenStream.ReadStrings: TSL is nil");
    *TSL = SplitLines(ReadString());
}

TStringVector TWrenStream::ReadStrings() {
    return SplitLines(ReadString());
}

// ---- Header and checkpoints -------------------------------------------------------------------

void TWrenStream::WriteHeader(std::string_view Signature, uint16_t Version) {
    // Layout: the cardinal StreamMagic, the signature as a length-prefixed byte string, then the
    // version word, read back in that order by ReadHeader.
    WREN_ASSERT(Signature.size() <= MaxSignatureLength, Unit,
                u"The Signature cannot be larger the 64 chars!");
    WriteCardinal(StreamMagic);
    WriteStringA(Signature);
    WriteWord(Version);
}

// Length errors are reported and return an empty string instead of raising, and ReadHeader treats
// empty as failure. The length is already consumed, so the position then lies after it.
std::string TWrenStream::ReadSignature() {
    const uint32_t count = ReadCardinal();
    if (count > MaxSignatureLength) {
        Report(u"ReadSignature: Signature larger than 64 bytes: " + Decimal(count) + u" bytes");
        return {};
    }
    if (count > Remaining()) {
        Report(u"ReadSignature: Signature length > file size!");
        return {};
    }
    return ReadStringACnt(count);
}

// Returns the version, or 0 for any failure. Read errors are caught and reported, and signature
// bytes are compared as they are. Windows1252ToUtf16 only renders the expected signature for
// messages.
uint16_t TWrenStream::ReadHeader(std::string_view Signature) {
    WREN_ASSERT(!Signature.empty(), Unit, u"TWrenStream - No signature provided!");
    const std::u16string expected = Windows1252ToUtf16(Signature);

    uint32_t magic = 0;
    try {
        magic = ReadCardinal();
    } catch (const Exception& e) {
        Report(u"Cannot read magic number for: " + expected + u" - " + e.Message());
        return 0;
    }
    // A wrong magic returns 0 without a report.
    if (magic != StreamMagic)
        return 0;

    std::string found;
    try {
        found = ReadSignature();
    } catch (const Exception& e) {
        Report(u"Cannot read stream signature for: " + expected + u" - " + e.Message());
        return 0;
    }
    if (found.empty()) {
        Report(u"Cannot read file signature: " + expected);
        return 0;
    }
    if (found != Signature) {
        Report(u"Signature mismatch: " + expected);
        return 0;
    }

    try {
        return ReadWord();
    } catch (const Exception& e) {
        Report(u"Cannot read stream version for: " + expected + u" - " + e.Message());
        return 0;
    }
}

// Version must be above 0 because 0 is the failure result of the overload above. True only on an
// exact match.
bool TWrenStream::ReadHeader(std::string_view Signature, uint16_t Version) {
    WREN_ASSERT(Version > 0, Unit, u"TWrenStream - Version must be > 0!");
    const uint16_t found = ReadHeader(Signature);
    return found != 0 && found == Version;
}

void TWrenStream::WriteCheckPoint(std::string_view s) {
    std::string text(CheckPointPrefix);
    text += s;
    WriteStringA(text);
}

bool TWrenStream::ReadCheckPoint(std::string_view s) {
    std::string expected(CheckPointPrefix);
    expected += s;
    return ReadStringA() == expected;
}

// Raises where ReadCheckPoint returns false. The expected text is shown decoded as Windows-1252.
void TWrenStream::ReadCheckPointE(std::string_view s) {
    if (!ReadCheckPoint(s))
        throw EStreamError(u"Checkpoint failure! \r\n" + Windows1252ToUtf16(s));
}

// ---- Filler blocks ----------------------------------------------------------------------------

void TWrenStream::WritePadding0(int32_t Bytes) {
    // Zeros are written in pieces of at most 256 bytes, so 600 gives 256, 256 and 88. A Bytes of 0
    // or less writes nothing.
    static constexpr uint8_t Zeros[256] = {};
    for (int32_t left = Bytes; left > 0;) {
        const int32_t part = std::min<int32_t>(left, sizeof Zeros);
        WriteBuffer(Zeros, static_cast<size_t>(part));
        left -= part;
    }
}

// Skips the block without reading it, so its zeros are not checked. A block that would run past
// Size() is a stream error.
void TWrenStream::ReadPadding0(int32_t Bytes) {
    if (Bytes <= 0)
        return;
    if (Position() + Bytes > Size())
        RaiseReadBeyond();
    SetPosition(Position() + Bytes);
}

// Up to 64 pattern bytes, then zeros. Bytes 100 gives 64 pattern bytes and 36 zeros, and Bytes 10
// gives only the first 10 pattern bytes.
void TWrenStream::WritePaddingValidation(int32_t Bytes) {
    if (Bytes <= 0)
        return;
    const auto patternBytes =
        std::min<size_t>(static_cast<size_t>(Bytes), ValidationPattern.size());
    WriteBuffer(ValidationPattern.data(), patternBytes);
    WritePadding0(Bytes - static_cast<int32_t>(patternBytes));
}

void TWrenStream::ReadPaddingValidation(int32_t Bytes) {
    if (Bytes <= 0)
        return;
    // The size is checked first, so a short file raises before any byte is taken.
    if (Position() + Bytes > Size())
        RaiseReadBeyond();
    const auto patternBytes =
        std::min<size_t>(static_cast<size_t>(Bytes), ValidationPattern.size());
    char block[ValidationPattern.size()];
    ReadBuffer(block, patternBytes);
    // The zero tail is read but not examined.
    SetPosition(Position() + (Bytes - static_cast<int64_t>(patternBytes)));
    if (std::memcmp(block, ValidationPattern.data(), patternBytes) != 0)
        throw EStreamError(u"Invalid checkpoint!!");
}

// ---- Byte blocks and whole-stream views -------------------------------------------------------

void TWrenStream::PushBytes(const TBytes& Bytes) {
    // No length is written, so the reader must know the count. An empty block fails the assertion.
    WREN_ASSERT(!Bytes.empty(), Unit, u"Buffer is zero!!");
    WriteBuffer(Bytes.data(), Bytes.size());
}

// Counted form, a cardinal length then the bytes, read back by ReadByteChunk.
void TWrenStream::PushBytesCnt(const TBytes& Buffer) {
    WREN_ASSERT(!Buffer.empty(), Unit, u"Buffer is zero!");
    WriteCardinal(ByteCount(Buffer.size()));
    WriteBuffer(Buffer.data(), Buffer.size());
}

// A zero count gives an empty block. Otherwise the count must fit in what remains before anything
// is allocated.
TBytes TWrenStream::ReadByteChunk() {
    const uint32_t count = ReadCardinal();
    if (count == 0)
        return {};
    RequireRemaining(count);
    TBytes bytes(count);
    ReadBuffer(bytes.data(), count);
    return bytes;
}

// Unflushed bytes are included: Size counts them, and SetPosition either keeps the buffer or
// flushes it before the read. The position ends at the end of the stream.
TBytes TWrenStream::AsBytes() {
    SetPosition(0);
    TBytes bytes(static_cast<size_t>(Size()));
    ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// Unlike AsBytes, an empty stream raises, and one of more than UINT32_MAX bytes raises "String too
// large". The bytes come back unconverted.
std::string TWrenStream::AsString() {
    const int64_t size = Size();
    if (size == 0)
        throw EStreamError(u"TWrenStream is empty!");
    if (size > static_cast<int64_t>(UINT32_MAX))
        RaiseStringTooLarge(static_cast<uint64_t>(size));
    SetPosition(0);
    return ReadCharsA(static_cast<uint32_t>(size));
}

} // namespace WrenCore

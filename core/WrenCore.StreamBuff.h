// TWrenStream: the binary file format layer of the library. A buffered file stream with typed
// little-endian items, counted strings, a versioned header with a text signature, named
// checkpoints and self-verifying filler blocks. A file format is nothing but the order in which
// its writer calls these operations; the reader calls the matching reads in the same order.
//
// "ANSI" strings are std::string holding single-byte text (Windows-1252), stored byte for byte.
// Program text is std::u16string and is stored as UTF-8.
#pragma once

#include "WrenCore.Errors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace WrenCore {

// Days since 1899-12-30 plus the fraction of the day.
using TDateTime = double;

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
};

struct TRectF {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    bool operator==(const TRectF&) const = default;
};

using TIntegerArray = std::vector<int32_t>;
using TDoubleArray = std::vector<double>;
using TBytes = std::vector<uint8_t>;
using TStringVector = std::vector<std::u16string>;

// Damaged or unexpected stream content ("String too large...", "Invalid checkpoint!!", ...).
class EStreamError : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// A fixed-size read that found fewer bytes than it needed ("Stream read error").
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A write that could not complete, for example on a full disk ("Stream write error...").
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Receives the failures that ReadHeader reports instead of raising. The application core
// registers one that writes to its log; without a sink the reports go nowhere.
using TStreamErrorSink = std::function<void(const std::u16string& message)>;
void SetStreamErrorSink(TStreamErrorSink sink);

class TWrenStream {
public:
    static constexpr uint32_t StreamMagic = 0x7453654B; // "KeSt" when written little-endian
    static constexpr std::string_view ValidationPattern =
        "<##Quillstone - Pattern of exactly 64 bytes for safety check.##>";
    static constexpr size_t ReadBufferSize = 1048576;
    static constexpr size_t WriteBufferSize = 32768;
    static constexpr uint32_t MaxSignatureLength = 64;

    // Opens an existing file for reading. Fails with EFileError "Cannot open file ...".
    static TWrenStream CreateRead(const std::u16string& FileName);
    // Creates the file, or empties an existing one, for writing (and reading back).
    // Fails with EFileError "Cannot create file ...".
    static TWrenStream CreateWrite(const std::u16string& FileName);

    TWrenStream(const TWrenStream&) = delete;
    TWrenStream& operator=(const TWrenStream&) = delete;
    // Flushes and closes; a failure here is lost, so writers call Close() themselves.
    ~TWrenStream();

    // Writes out the buffer and closes the file; raises EWriteError / EFileError on failure.
    // The stream is unusable afterwards. Calling it twice does nothing the second time.
    void Close();
    void Flush();

    // The buffered file stream underneath.
    size_t Read(void* buffer, size_t count);
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
    int64_t Size() const;
    int64_t Position() const { return FBufStart + static_cast<int64_t>(FBufPos); }
    void SetPosition(int64_t position);
    const std::u16string& FileName() const { return FFileName; }

    // Header: magic, counted signature (at most 64 bytes), version.
    void WriteHeader(std::string_view Signature, uint16_t Version);
    // The version found, or 0 when the header is missing, damaged or of another signature.
    // Failures are reported to the stream error sink, never raised.
    uint16_t ReadHeader(std::string_view Signature);
    bool ReadHeader(std::string_view Signature, uint16_t Version);

    void WriteCheckPoint(std::string_view s);
    bool ReadCheckPoint(std::string_view s);
    void ReadCheckPointE(std::string_view s);

    void WritePadding0(int32_t Bytes);
    void ReadPadding0(int32_t Bytes);
    void WritePaddingValidation(int32_t Bytes);
    void ReadPaddingValidation(int32_t Bytes);

    void WriteEnter();
    bool ReadEnter();

    void WriteBoolean(bool b);
    bool ReadBoolean();
    void WriteByte(uint8_t b);
    uint8_t ReadByte();
    void WriteShortInt(int8_t i);
    int8_t ReadShortInt();
    void WriteSmallInt(int16_t i);
    int16_t ReadSmallInt();
    void WriteWord(uint16_t w);
    uint16_t ReadWord();
    void WriteCardinal(uint32_t c);
    uint32_t ReadCardinal();
    void WriteInteger(int32_t i);
    int32_t ReadInteger();
    void WriteInt64(int64_t i);
    int64_t ReadInt64();
    void WriteUInt64(uint64_t i);
    uint64_t ReadUInt64();
    void WriteSingle(float f);
    float ReadSingle();
    void WriteDouble(double d);
    double ReadDouble();
    void WriteDate(TDateTime d);
    TDateTime ReadDate();
    void WriteRect(const TRect& r);
    TRect ReadRect();
    void WriteRectF(const TRectF& r);
    TRectF ReadRectF();
    void WriteIntegers(const TIntegerArray& List);
    void ReadIntegers(TIntegerArray& List);
    void WriteDoubles(const TDoubleArray& List);
    void ReadDoubles(TDoubleArray& List);

    // Big-endian reads.
    uint16_t RevReadWord();
    uint32_t RevReadCardinal();
    int32_t RevReadInteger();

    // Counted strings: u32 byte count, then UTF-8 (String) or the ANSI bytes.
    void WriteString(std::u16string_view s);
    std::u16string ReadString();
    void WriteStringA(std::string_view s);
    std::string ReadStringA();

    // One String holding every item followed by CR LF.
    void WriteStrings(const TStringVector* TSL);
    void ReadStrings(TStringVector* TSL);
    TStringVector ReadStrings();

    // Uncounted text: the caller knows the length.
    void WriteChars(std::string_view s);
    void WriteChars(std::u16string_view s);
    void PushAnsi(std::string_view s) { WriteChars(s); }
    void PushString(std::u16string_view s) { WriteChars(s); }
    std::u16string ReadChars(uint32_t Count);
    std::string ReadCharsA(uint32_t Count);
    std::u16string ReadStringCnt(uint32_t Count);
    std::string ReadStringACnt(uint32_t Count);
    std::string TryReadStringA(uint32_t Count);

    void PushBytes(const TBytes& Bytes);
    void PushBytesCnt(const TBytes& Buffer);
    TBytes ReadByteChunk();
    TBytes AsBytes();
    std::string AsString();

    // Fails with "String too large. Trying to read: N bytes" when fewer than Count bytes remain.
    void CheckStringSize(uint32_t Count) const;

private:
    TWrenStream(const std::u16string& FileName, bool ForWriting);

    std::string ReadSignature();
    int64_t Remaining() const;
    // Fails with the read error unless `count` more bytes exist; taken before allocating for a
    // count that came from the file.
    void RequireRemaining(uint64_t count) const;
    template <typename T> T ReadLE();
    template <typename T> void WriteLE(T value);
    void FillBuffer();
    void WriteThrough(const uint8_t* data, size_t count);

    int FHandle = -1;
    std::u16string FFileName;
    std::vector<uint8_t> FBuffer;
    int64_t FBufStart = 0; // file offset of FBuffer[0]
    size_t FBufLen = 0;    // valid bytes in the buffer
    size_t FBufPos = 0;    // cursor inside the buffer (<= FBufLen)
    bool FDirty = false;   // the buffer holds bytes not yet written
    int64_t FFileSize = 0; // size of the file on disk, without the pending bytes
};

} // namespace WrenCore

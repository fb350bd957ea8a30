/*
 * Converts between UTF-16 strings and UTF-8, both UTF-16 byte orders, and Windows-1252. UTF-8
 * decoding and validation share one sequence decoder, DecodeUtf8At, which checks the first
 * continuation byte against a narrowed range so that overlong forms, encoded surrogates and values
 * past U+10FFFF count as ill-formed. Both UTF-8 directions size their output for the all-ASCII
 * case and take a block fast path, dropping to one unit or byte at a time where it stops.
 */
#include "WrenCore.Encoding.h"

#include "WrenCore.HugePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace WrenCore {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Decodes one UTF-8 sequence at bytes[i]. Returns the number of bytes consumed (at least 1) and
// sets cp, or sets valid = false for a maximal ill-formed subpart (Unicode's recommended practice).
size_t DecodeUtf8At(std::string_view bytes, size_t i, char32_t& cp, bool& valid) {
    const auto b0 = static_cast<uint8_t>(bytes[i]);
    valid = true;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t need;
    // Lo and Hi bound only the first continuation byte. They are narrowed for E0, ED, F0 and F4,
    // and reset to 80..BF for the rest.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F; // no encoded surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        // C0, C1, F5..FF and a stray continuation byte start no sequence; each becomes one
        // replacement.
        valid = false;
        return 1;
    }
    size_t used = 1;
    // Each continuation byte adds six bits. For E2 82 AC, cp starts at 2, becomes (2 << 6) | 2 =
    // 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    for (size_t k = 0; k < need; ++k) {
        // A sequence cut by the end or by an out-of-range byte reports the bytes read so far as
        // one subpart, and the stopping byte is left for the next call. For E2 82 41 this returns
        // 2, and 41 then decodes as A.
        if (i + used >= bytes.size()) {
            valid = false;
            return used;
        }
        const auto b = static_cast<uint8_t>(bytes[i + used]);
        if (b < lo || b > hi) {
            valid = false;
            return used;
        }
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        ++used;
    }
    return used;
}

// Indexed by byte minus 0x80 for bytes 0x80..0x9F; every other byte equals its code point.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
    std::u16string out;
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto a = static_cast<uint8_t>(bytes[2 * i]);
        const auto b = static_cast<uint8_t>(bytes[2 * i + 1]);
        out[i] =
            bigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
    }
    if (bytes.size() % 2)
        out.push_back(kReplacement);
    return out;
}

std::string Utf16ToBytes(std::u16string_view text, bool bigEndian) {
    std::string out;
    out.resize(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const char hiByte = static_cast<char>(c >> 8), loByte = static_cast<char>(c & 0xFF);
        out[2 * i] = bigEndian ? hiByte : loByte;
        out[2 * i + 1] = bigEndian ? loByte : hiByte;
    }
    return out;
}

// Every save of the pad encodes the whole pad, and a pad is nearly all ASCII: whole blocks of
// ASCII are narrowed without a branch per code unit. Returns the code units done (whole blocks,
// up to the first block that holds a code unit above 127).
constexpr size_t kAsciiBlock = 16;

size_t NarrowAsciiBlocks(const char16_t* in, size_t n, char* out) {
    size_t i = 0;
    while (n - i >= kAsciiBlock) {
        // OR-ing the units reaches 0x80 exactly when one of them does. A single test therefore
        // decides the block, and one non-ASCII unit sends all sixteen to the slow path.
        char16_t any = 0;
        for (size_t k = 0; k < kAsciiBlock; ++k)
            any |= in[i + k];
        if (any >= 0x80)
            break;
        for (size_t k = 0; k < kAsciiBlock; ++k)
            out[i + k] = static_cast<char>(in[i + k]);
        i += kAsciiBlock;
    }
    return i;
}

} // namespace

void AppendUtf8(std::string& out, std::u16string_view text) {
    const size_t n = text.size();
    const char16_t* in = text.data();
    // One byte per code unit is enough for ASCII; the buffer grows when a code unit needs more.
    // Its size stays at least the bytes written plus one per code unit still to read.
    size_t o = out.size();
    ReserveOnHugePages(out, o + n);
    out.resize(o + n);
    size_t i = 0;
    while (i < n) {
        const size_t ascii = NarrowAsciiBlocks(in + i, n - i, out.data() + o);
        i += ascii;
        o += ascii;
        // The block that stopped the fast path, or the short tail, goes unit by unit.
        const size_t blockEnd = std::min(n, i + kAsciiBlock);
        while (i < blockEnd) {
            char32_t cp = in[i];
            size_t used = 1;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written in four bytes. The
            // pair test looks up to n, not blockEnd, so a pair straddling a block is still joined.
            if (IsHighSurrogate(in[i]) && i + 1 < n && IsLowSurrogate(in[i + 1])) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
                used = 2;
            } else if (IsHighSurrogate(in[i]) || IsLowSurrogate(in[i])) {
                cp = kReplacement;
            }
            i += used;
            const size_t bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
            // Growth is by at least half, to keep the invariant. For a lone é, the size is o + 1,
            // but two bytes are needed with nothing left, so need is o + 2.
            const size_t need = o + bytes + (n - i);
            if (need > out.size())
                out.resize(std::max(need, out.size() + out.size() / 2));
            char* dst = out.data() + o;
            o += bytes;
            switch (bytes) {
            case 1:
                dst[0] = static_cast<char>(cp);
                break;
            case 2:
                dst[0] = static_cast<char>(0xC0 | (cp >> 6));
                dst[1] = static_cast<char>(0x80 | (cp & 0x3F));
                break;
            case 3:
                dst[0] = static_cast<char>(0xE0 | (cp >> 12));
                dst[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                dst[2] = static_cast<char>(0x80 | (cp & 0x3F));
                break;
            default:
                dst[0] = static_cast<char>(0xF0 | (cp >> 18));
                dst[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                dst[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                dst[3] = static_cast<char>(0x80 | (cp & 0x3F));
                break;
            }
        }
    }
    out.resize(o);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    AppendUtf8(out, text);
    return out;
}

std::string SpansToUtf8(const RTextSpans& text) {
    std::string out;
    ReserveOnHugePages(out, text.size());
    ForEachWholePiece(text, [&](std::u16string_view piece) { AppendUtf8(out, piece); });
    return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    Utf8ToUtf16Into(bytes, out, 0);
    return out;
}

RUtf8Facts Utf8ToUtf16Into(std::string_view bytes, std::u16string& out, std::size_t room) {
    RUtf8Facts facts;
    // Never more code units than bytes: the buffer is sized once and cut to what was written.
    std::u16string text;
    // A four-byte sequence yields two code units, so the byte count still bounds the output; Room
    // only adds spare capacity.
    ReserveOnHugePages(text, bytes.size() + room);
    text.resize(bytes.size());
    char16_t* dst = text.data();
    const char* src = bytes.data();
    const size_t n = bytes.size();
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Tops = 0x8080808080808080ULL;
    size_t o = 0;
    size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes without a CR or an LF at once: most of a pad's file.
        if (n - i >= 8) {
            std::uint64_t block;
            std::memcpy(&block, src + i, sizeof block);
            const std::uint64_t cr = block ^ (Ones * '\r');
            const std::uint64_t lf = block ^ (Ones * '\n');
            // (x - Ones) & ~x & Tops is non-zero exactly when some byte of x is zero, and cr and
            // lf have zero bytes where block holds CR or LF. OR-ing block adds any byte with its
            // top bit set.
            const std::uint64_t special =
                (block | ((cr - Ones) & ~cr) | ((lf - Ones) & ~lf)) & Tops;
            if (special == 0) {
                for (size_t k = 0; k < 8; ++k)
                    dst[o + k] = static_cast<unsigned char>(src[i + k]);
                o += 8;
                i += 8;
                continue;
            }
        }
        const auto b = static_cast<uint8_t>(src[i]);
        if (b < 0x80) {
            // A CR at the end or before anything but LF, or an LF first or after anything but CR,
            // clears the fact. A byte passed by the fast path is never a CR, so src[i - 1] holds
            // there too.
            if (b == '\r' && (i + 1 == n || src[i + 1] != '\n'))
                facts.OnlyCrLfBreaks = false;
            else if (b == '\n' && (i == 0 || src[i - 1] != '\r'))
                facts.OnlyCrLfBreaks = false;
            dst[o++] = b;
            ++i;
            continue;
        }
        facts.NonAscii = true;
        char32_t cp = 0;
        bool valid = false;
        i += DecodeUtf8At(bytes, i, cp, valid);
        if (!valid) {
            facts.WellFormed = false;
            dst[o++] = kReplacement;
        } else if (cp < 0x10000) {
            dst[o++] = static_cast<char16_t>(cp);
        } else {
            // 0x1F600 - 0x10000 = 0xF600, which splits into D800 + 0x3D and DC00 + 0x200.
            cp -= 0x10000;
            dst[o++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            dst[o++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    text.resize(o);
    // Out changes only once decoding is done, so a failed allocation leaves it as it was.
    out.swap(text);
    return facts;
}

bool IsWellFormedUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        bool valid = false;
        i += DecodeUtf8At(bytes, i, cp, valid);
        if (!valid)
            return false;
    }
    return true;
}

std::string Utf16ToUtf16LE(std::u16string_view text) {
    return Utf16ToBytes(text, false);
}
std::string Utf16ToUtf16BE(std::u16string_view text) {
    return Utf16ToBytes(text, true);
}
std::u16string Utf16LEToUtf16(std::string_view bytes) {
    return Utf16FromBytes(bytes, false);
}
std::u16string Utf16BEToUtf16(std::string_view bytes) {
    return Utf16FromBytes(bytes, true);
}

std::u16string Windows1252ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    }
    return out;
}

std::string Utf16ToWindows1252(std::u16string_view text, char replacement) {
    std::string out;
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // These ranges are identical in both encodings. Any other character is searched in the
        // table, a find at index k becomes byte 0x80 + k, and one not found becomes Replacement.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out[i] = static_cast<char>(c);
            continue;
        }
        char mapped = replacement;
        for (size_t k = 0; k < kCp1252High.size(); ++k) {
            if (kCp1252High[k] == c) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out[i] = mapped;
    }
    return out;
}

} // namespace WrenCore

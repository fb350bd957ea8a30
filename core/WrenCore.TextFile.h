// Whole-file text input and output: a string written to a file as UTF-8 (replacing it or appending
// to it) and a whole file read back into a string with encoding detection.
//
// A replacing write never leaves a mix of old and new content: the new text goes to a temporary
// file in the same folder, reaches the disk, and then takes the old file's place in one rename.
// A crash, a full disk or a kill at any moment leaves either the old or the new file.
#pragma once

#include "WrenCore.SafeFile.h"
#include "WrenCore.TextSpans.h"

#include <optional>
#include <string>
#include <string_view>

namespace WrenCore {

// How StringToFile treats the UTF-8 byte-order mark (EF BB BF) when it replaces a file. Any other
// value behaves as bomNever; appending never writes the mark.
enum TBomMode : int {
    bomNever = 0,
    bomAlways = 1,
    bomIfNeeded = 2, // only when HasNonAsciiChars(Text)
};

// The encodings a text file can be read with; Windows1252 stands for the "ANSI code page".
enum class TTextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// True when Text holds at least one code unit above 127.
bool HasNonAsciiChars(std::u16string_view Text);

// Writes Text as UTF-8 to FileName (a full path). Overwrite true replaces the file's content
// (atomically, keeping the old file's permission bits; a symbolic link stays a link and its target
// gets the new content); false appends to it, creating it when missing, and on failure cuts the
// file back to its old length. The file's folder is created first with ForceDirectories
// (a FileName without a folder part fails its assertion). The file is locked (flock) against other
// writers while it is written, and is on disk when the call returns.
// Failures raise EFileError "Error writing to file <FileName>: <reason>". Returns the identity of
// the file as written (for an append: after it).
// NewFileMode: the permission bits of a file that the call creates (less the umask); an existing
// file keeps its own.
RFileIdentity StringToFile(std::u16string_view FileName, std::u16string_view Text, bool Overwrite,
                           TBomMode Bom, unsigned NewFileMode = 0666);

// The bytes StringToFile writes for Text when it replaces a file. Text may come in two spans (the
// pad's text), which are encoded as one text.
std::string TextFileBytes(const RTextSpans& Text, TBomMode Bom);

// Replaces FileName's content by Bytes as StringToFile does (folder created first, same errors).
RFileIdentity BytesToFile(std::u16string_view FileName, std::string_view Bytes,
                          unsigned NewFileMode = 0666);

// Appends Text as UTF-8 (never a mark) to FileName only when the file is still Expected, checked
// under the writers' lock; returns the identity after the append, or one with Exists false when
// the file differed and nothing was written. Failures raise as StringToFile's; the file is then
// cut back to its old length, and *AfterCutBack (if given) receives its identity at that point.
RFileIdentity AppendToFileIfUnchanged(std::u16string_view FileName, const RTextSpans& Text,
                                      const RFileIdentity& Expected,
                                      RFileIdentity* AfterCutBack = nullptr);

// The whole content of FileName decoded (see DecodeTextBytes). Raises EFileError when the file
// cannot be opened or read, and "The specified file is too long." for 2 GiB or more.
// Identity, when given, receives the identity of the file that was read.
std::u16string StringFromFile(std::u16string_view FileName,
                              std::optional<TTextEncoding> Encoding = std::nullopt,
                              RFileIdentity* Identity = nullptr);

// Decodes a file's bytes. Without an Encoding: a leading mark EF BB BF, FF FE or FE FF selects
// UTF-8, UTF-16LE or UTF-16BE and is skipped; otherwise well-formed UTF-8 is UTF-8 and anything
// else Windows-1252. With an Encoding: the bytes are decoded with it, skipping its own mark.
// The result never has more code units than Bytes has bytes.
std::u16string DecodeTextBytes(std::string_view Bytes,
                               std::optional<TTextEncoding> Encoding = std::nullopt);

} // namespace WrenCore

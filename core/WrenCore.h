// Small string helpers shared by every layer: line breaks, character tests, case-insensitive
// search and replacement, substrings.
//
// Text is UTF-16; a "character" is one code unit. Positions are 1-based (0 means "not found"),
// as the callers count them. Every helper is pure: it keeps no state, changes none of its
// arguments and throws nothing of its own.
#pragma once

#include "WrenCore.TextSpans.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace WrenCore {

inline constexpr char16_t CR = u'\r';
inline constexpr char16_t LF = u'\n';
inline constexpr std::u16string_view CRLF = u"\r\n";

// True when C equals any element of Chars.
bool CharInArray(char16_t C, std::span<const char16_t> Chars);
bool CharInArray(char16_t C, std::initializer_list<char16_t> Chars);

// Replaces every occurrence of OldPattern, matched without regard to letter case (the user's
// locale, falling back to Unicode simple case mapping), by NewPattern. An empty Text or
// OldPattern returns Text.
std::u16string ReplaceAllNoCase(std::u16string_view Text, std::u16string_view OldPattern,
                                std::u16string_view NewPattern);

// Every CR LF pair, then every remaining CR, then every remaining LF becomes Replacement.
std::u16string ReplaceLineBreaks(std::u16string_view Text, std::u16string_view Replacement);

// Cuts a trailing CR or LF, and one more CR or LF before it (at most two code units).
std::u16string RemoveLastLineBreak(std::u16string_view Text);

// Every code unit above 255 becomes Replacement; the length does not change.
std::u16string ReplaceWideChars(std::u16string_view Text, char16_t Replacement);

// A CR not followed by LF becomes Replacement; a CR as the very last code unit is dropped.
std::u16string ReplaceLoneCR(std::u16string_view Text, std::u16string_view Replacement);

// An LF not preceded by CR becomes Replacement; an LF as the very first code unit is dropped.
std::u16string ReplaceLoneLF(std::u16string_view Text, std::u16string_view Replacement);

// "CRLF " -> "CRLF", then " CRLF" -> "CRLF", then "CRLF" -> CR LF: the token written by
// EncodeCRLFToken (with or without its blanks) becomes a bare line break.
std::u16string DecodeCRLFToken(std::u16string_view Text);

// Every CR LF pair becomes " CRLF "; lone CR and LF are left alone.
std::u16string EncodeCRLFToken(std::u16string_view Text);

// The code units from position From to To inclusive (1-based); the parts of the range outside
// Text are dropped and an empty range gives an empty string.
std::u16string CopyTo(std::u16string_view Text, long long From, long long To);

// The first / last code unit as a one-character string; empty for an empty Text.
std::u16string FirstChar(std::u16string_view Text);
std::u16string LastChar(std::u16string_view Text);

// 1-based position of the first occurrence of SubText in Text with only ASCII a-z folded onto
// A-Z; 0 when absent or when either text is empty. Text may come in two spans (the pad's text):
// a match across their seam counts.
int PosInsensitive(std::u16string_view SubText, const RTextSpans& Text);

// 1-based position of the last occurrence of C in Text; 0 when absent.
int LastPos(char16_t C, std::u16string_view Text);

// Text in lower case by the rules ReplaceAllNoCase uses to ignore case; the length never
// changes, so positions in the result are positions in Text.
std::u16string LowerCase(std::u16string_view Text);

// Removes every code unit up to U+0020 (blanks and control characters) from both ends.
std::u16string TrimControlAndBlank(std::u16string_view Text);

// Replaces every occurrence of OldPattern (compared exactly) by NewPattern, left to right, in
// one pass. An empty OldPattern returns Text.
std::u16string ReplaceAll(std::u16string_view Text, std::u16string_view OldPattern,
                          std::u16string_view NewPattern);

} // namespace WrenCore

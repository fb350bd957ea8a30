/*
 * Writes or removes an XDG autostart desktop entry for a program. AutostartFolder derives the
 * folder from XDG_CONFIG_HOME or HOME. RunFileAtStartUp names the entry after the program's file
 * name, builds the Exec value with DesktopEntryExecArgument and the Name and Icon values with
 * EscapeValue, and writes the file in one replace. Text that HasOnlyStorableChars rejects makes
 * the whole call fail rather than store a damaged entry.
 */
#include "WrenVcl.Common.AutoStart.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.IO.h"
#include "WrenCore.SafeFile.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace WrenVcl {

namespace {

bool HasOnlyStorableChars(std::u16string_view text) {
    // Control characters, newline among them, would end or break the key's line in the entry.
    for (const char16_t c : text)
        if (c < 0x20 || c == 0x7F)
            return false;
    return WrenCore::U16(WrenCore::U8(text)) == text; // no unpaired surrogates
}

// The escapes of every string value of a desktop entry.
std::u16string EscapeValue(std::u16string_view text) {
    std::u16string out;
    // Only the backslash is doubled: a\b becomes a\\b. Newlines never reach here, because each
    // caller checks HasOnlyStorableChars first.
    for (const char16_t c : text) {
        if (c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

std::u16string AutostartFolder() {
    std::u16string config;
    // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = WrenCore::U16(xdg);
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        config = WrenCore::EnsureTrailingDelimiter(WrenCore::U16(home)) + u".config";
    else
        return {};
    return WrenCore::EnsureTrailingDelimiter(config) + u"autostart/";
}

std::u16string DesktopEntryExecArgument(std::u16string_view FilePath) {
    if (!HasOnlyStorableChars(FilePath))
        return {};
    std::u16string quoted = u"\"";
    for (const char16_t c : FilePath) {
        // Two layers of escaping apply: the Exec quoting rules here, then EscapeValue. The path
        // /x$y becomes "/x\$y" here and "/x\\$y" after EscapeValue. A '%' is doubled instead of
        // backslashed.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return EscapeValue(quoted);
}

bool RunFileAtStartUp(std::u16string_view FilePath, bool Active, const RDesktopEntryLook& Look) {
    try {
        // The entry is named after FilePath without its extension, so two programs with the same
        // base name share one entry.
        const std::u16string name = WrenCore::FileNameWithoutExt(FilePath);
        const std::u16string folder = AutostartFolder();
        if (name.empty() || folder.empty())
            return false;
        const std::u16string entry = folder + name + u".desktop";
        if (!Active) {
            const auto path = WrenCore::ToSystemPath(entry);
            // ENOENT counts as success, since an absent entry is what removal wants. A path that
            // cannot be converted gives false.
            return path && (unlink(path->c_str()) == 0 || errno == ENOENT);
        }
        const std::u16string exec = DesktopEntryExecArgument(FilePath);
        const std::u16string_view shownName = Look.Name.empty() ? name : Look.Name;
        // ForceDirectories is tested last, so text that cannot be stored is rejected before any
        // folder is created.
        if (exec.empty() || !HasOnlyStorableChars(shownName) || !HasOnlyStorableChars(Look.Icon) ||
            WrenCore::ForceDirectories(folder) < 0)
            return false;
        std::u16string text = u"[Desktop Entry]\nType=Application\nName=" + EscapeValue(shownName) +
                              u"\nExec=" + exec + u"\n";
        if (!Look.Icon.empty())
            text += u"Icon=" + EscapeValue(Look.Icon) + u"\n";
        text += u"Terminal=false\nX-GNOME-Autostart-enabled=true\n";
        // A throw from the write is caught below and turned into false.
        WrenCore::ReplaceFileBytes(entry, WrenCore::U8(text));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace WrenVcl

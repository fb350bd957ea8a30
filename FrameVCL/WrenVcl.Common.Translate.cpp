/*
 * Reads a language INI file whole and walks each application form and its components, setting
 * hint, text hint and caption values found under the form's section. Saving walks the forms the
 * same way and writes the current texts, merged into the file's existing keys unless Overwrite is
 * set. FCurLanguage holds the full path of the current file, and FLastLanguage holds the file name
 * last loaded for all forms, which lets an unforced per-form load skip a language already applied.
 * The constructor reads the remembered file name from the application's INI file, and the
 * destructor writes it back.
 */
#include "WrenVcl.Common.Translate.h"

#include "WrenCore.IO.h"
#include "WrenCore.IniDocument.h"
#include "WrenCore.SafeFile.h"
#include "WrenCore.h"
#include "WrenVcl.Common.AppFrame.h"
#include "WrenVcl.Common.Components.h"
#include "WrenVcl.Common.IniFile.h"
#include "WrenVcl.Common.TextProperties.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <sys/stat.h>

namespace WrenVcl {

using WrenCore::TAppDataCore;
using WrenCore::TIniDocument;

namespace {

constexpr const char* Unit = "WrenVcl.Common.Translate";
constexpr const char16_t* TranslatorSection = u"Translator";
constexpr const char16_t* LastLanguageKey = u"Last_Language";
constexpr const char16_t* AuthorsSection = u"Authors";
constexpr const char16_t* DefaultAuthors = u"TesselWorks";

// True only for an existing regular file; a name that cannot be turned into a system path counts
// as missing.
bool FileExists(const std::u16string& fileName) {
    const std::optional<std::string> path = WrenCore::ToSystemPath(fileName);
    struct stat st {};
    return path && stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::u16string FileNameOf(const std::u16string& path) {
    const size_t slash = path.rfind(WrenCore::PathDelim);
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Folds only the ASCII letters a-z, so "english.INI" equals "English.ini", while other characters
// must match exactly.
bool SameTextAscii(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Example: component "BtnOK" with Caption gives the key "BtnOK.Caption".
std::u16string Key(const QObject* component, TTextProperty property) {
    return ComponentName(component) + u"." + std::u16string(TextPropertyName(property));
}

// Written files are UTF-8 with a byte-order mark whatever the encoding of the file they merge.
TIniDocument AsUtf8WithMark(const TIniDocument& source) {
    if (source.Encoding() == WrenCore::TIniEncoding::Utf8Bom)
        return source;
    // Starts from a document parsed from the mark alone, then copies every section's keys into it;
    // a missing value is copied as empty.
    TIniDocument result = TIniDocument::Parse("\xEF\xBB\xBF");
    for (const std::u16string& section : source.Sections())
        for (const std::u16string& key : source.Keys(section))
            result.SetValue(section, key, source.Value(section, key).value_or(u""));
    return result;
}

bool IsMenuSeparator(const QObject* component, const std::u16string& value) {
    const auto* action = qobject_cast<const QAction*>(component);
    const bool menuItem = action || qobject_cast<const QMenu*>(component);
    // Separators of actions and menus, whether flagged as separators or captioned "-", are left
    // out of saved files.
    return menuItem &&
           ((action && action->isSeparator()) || WrenCore::TrimControlAndBlank(value) == u"-");
}

} // namespace

TTranslator::TTranslator(WrenCore::TAppDataCore* aAppData) : FAppData(aAppData) {
    if (!aAppData)
        throw WrenCore::EArgumentException(u"TTranslator.Create: aAppData parameter cannot be nil");
    TIniFileApp ini(TAppDataCore::AppName());
    // Only the file name is remembered, so it is joined to the language folder to give the full
    // path the rest of the class expects.
    FCurLanguage =
        GetLangFolder() + ini.ReadString(TranslatorSection, LastLanguageKey, DefaultLang());
}

TTranslator::~TTranslator() {
    try {
        TIniFileApp ini(TAppDataCore::AppName());
        // Only the file name is stored, so the choice survives a move of the application folder.
        ini.WriteString(TranslatorSection, LastLanguageKey, CurLanguageName());
    } catch (...) {
        // A destructor cannot raise: the user learns of it from the log.
        FAppData->LogWarn(u"Cannot save the translator's language: " +
                          ExceptionMessage(std::current_exception()));
    }
}

std::u16string TTranslator::DefaultLang() {
    return u"English.ini";
}

std::u16string TTranslator::GetLangFolder() {
    return TAppDataCore::AppFolder() + u"Lang" + WrenCore::PathDelim;
}

std::u16string TTranslator::CurLanguageName() const {
    return FileNameOf(FCurLanguage);
}

void TTranslator::LoadLastTranslation() {
    // "No_Language" is never joined to a real file, so translation stays off and the design texts
    // remain.
    if (CurLanguageName() == NoLanguage)
        return;
    if (FileExists(FCurLanguage))
        LoadTranslation(false);
    else
        LoadDefaultTranslation();
}

void TTranslator::LoadDefaultTranslation() {
    SetCurLanguage(GetLangFolder() + DefaultLang());
}

void TTranslator::SetCurLanguage(const std::u16string& Value) {
    WREN_ASSERT(Value.find(WrenCore::PathDelim) != std::u16string::npos, Unit,
                u"CurLanguage var must contain the full path!");
    const std::u16string english = GetLangFolder() + DefaultLang();
    // The file name is compared without ASCII case, so "english.ini" loads only once; both loads
    // are forced, so the English texts are applied before the new language's texts overlay them.
    if (!SameTextAscii(FileNameOf(Value), DefaultLang()) && FileExists(english)) {
        FCurLanguage = english;
        LoadTranslation(true);
    }
    FCurLanguage = Value;
    LoadTranslation(true);
}

TIniDocument TTranslator::ReadLanguageFile() const {
    if (!FileExists(FCurLanguage))
        return {};
    try {
        // Only WrenCore exceptions are caught here; any other exception passes to the caller.
        return TIniDocument::Parse(WrenCore::ReadFileBytes(FCurLanguage));
    } catch (const WrenCore::Exception& error) {
        // The program goes on in its design texts; the log says why.
        FAppData->LogWarn(u"Cannot read the language file " + FCurLanguage + u": " +
                          error.Message());
        return {};
    }
}

void TTranslator::LoadTranslation(bool ForceLoad) {
    const TIniDocument file = ReadLanguageFile();
    // Authors is reset on every load, so a file without the key restores the default name.
    Authors = file.Value(AuthorsSection, u"Name").value_or(DefaultAuthors);
    for (QWidget* form : ApplicationForms())
        LoadFormTranslation(form, ForceLoad, file);
    // Set only after every form is done, so the per-form checks above compared against the
    // previous language.
    FLastLanguage = CurLanguageName();
    if (OnTranslationLoaded)
        OnTranslationLoaded(*this);
}

void TTranslator::LoadTranslation(QWidget* Form, bool ForceLoad) {
    WREN_ASSERT(Form, Unit, u"TTranslator.LoadTranslation: Form parameter cannot be nil");
    // Reads the file again for this one form, since no parsed document is kept between calls.
    LoadFormTranslation(Form, ForceLoad, ReadLanguageFile());
}

void TTranslator::LoadFormTranslation(QWidget* Form, bool ForceLoad, const TIniDocument& File) {
    // Skipped when the file is missing, when this language was already loaded and the load is not
    // forced, or when the form's Tag is 128.
    if (!FileExists(FCurLanguage) || !(FLastLanguage != CurLanguageName() || ForceLoad) ||
        ComponentTag(Form) == DontTranslateTag)
        return;
    // Every component of the form, including nested ones, is stored under the form's own section.
    const std::u16string section = ComponentName(Form);
    TranslateComponent(Form, section, File);
    ForEachComponent(Form, [&](QObject* component) {
        if (Translatable(component))
            TranslateComponent(component, section, File);
        // A frame's components belong to the frame, not to the form.
        return !IsFrame(component);
    });
}

bool TTranslator::Translatable(const QObject* Component) const {
    if (ComponentTag(Component) == DontTranslateTag)
        return false;
    // Controls bound to an action are skipped by default, because the action's own texts are
    // translated and the control shows them.
    return ParseCtrlsWithAction || !ControlAction(Component);
}

void TTranslator::TranslateComponent(QObject* Component, const std::u16string& Section,
                                     const TIniDocument& File) const {
    for (TTextProperty property : TextProperties) {
        // A form's window title is neither loaded nor saved; only its hint and text hint are.
        if (property == TTextProperty::Caption && IsForm(Component))
            continue;
        if (!HasTextProperty(Component, property))
            continue;
        const std::u16string text =
            WrenCore::DecodeCRLFToken(File.Value(Section, Key(Component, property)).value_or(u""));
        if (!text.empty())
            SetTextProperty(Component, property, text);
    }
}

void TTranslator::SaveTranslation(const std::u16string& FileName, bool Overwrite) {
    // Creates the language folder even when FileName lies elsewhere.
    WrenCore::ForceDirectories(GetLangFolder());
    // Overwriting starts from nothing; the old file is only replaced once the new one is whole.
    TIniDocument ini = AsUtf8WithMark(Overwrite || !FileExists(FileName)
                                          ? TIniDocument()
                                          : TIniDocument::Parse(WrenCore::ReadFileBytes(FileName)));
    ini.SetValue(AuthorsSection, u"Name", Authors);
    for (QWidget* form : ApplicationForms()) {
        SaveFormTranslation(form, &ini);
        // The file is rewritten after each form and once more after the last one.
        WrenCore::ReplaceFileBytes(FileName, ini.Serialize());
    }
    WrenCore::ReplaceFileBytes(FileName, ini.Serialize());
}

void TTranslator::SaveFormTranslation(QWidget* Form, TIniDocument* Ini) const {
    WREN_ASSERT(Form, Unit, u"TTranslator.saveFormTranslation: Form parameter cannot be nil");
    WREN_ASSERT(Ini, Unit, u"TTranslator.saveFormTranslation: Ini parameter cannot be nil");
    if (ComponentTag(Form) == DontTranslateTag)
        return;
    const std::u16string section = ComponentName(Form);
    SaveComponentTranslation(Form, section, *Ini);
    ForEachComponent(Form, [&](QObject* component) {
        if (Translatable(component))
            SaveComponentTranslation(component, section, *Ini);
        return !IsFrame(component);
    });
}

void TTranslator::SaveComponentTranslation(const QObject* Component, const std::u16string& Section,
                                           TIniDocument& Ini) const {
    for (TTextProperty property : TextProperties) {
        if (property == TTextProperty::Caption && IsForm(Component))
            continue;
        if (!HasTextProperty(Component, property))
            continue;
        std::u16string value = GetTextProperty(Component, property);
        // Texts starting with '@' are skipped, as are empty ones when DontSaveEmpty is set.
        if ((value.empty() && DontSaveEmpty) || IsMenuSeparator(Component, value) ||
            value.starts_with(u'@'))
            continue;
        if (value.find(WrenCore::CR) != std::u16string::npos)
            value = WrenCore::EncodeCRLFToken(value);
        value = WrenCore::ReplaceLoneLF(WrenCore::ReplaceLoneCR(value, u""), u"");
        if (property == TTextProperty::Caption)
            value = WrenCore::ReplaceAll(value, u"&", u"");
        Ini.SetValue(Section, Key(Component, property), value);
    }
}

} // namespace WrenVcl

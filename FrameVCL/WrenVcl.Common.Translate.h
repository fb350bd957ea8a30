// TTranslator: replaces the texts of the application's forms (hints, text hints and captions of
// each form and its components) with those of a language file, and writes such files from the
// texts the forms show.
//
// Language files are INI files in the language folder (AppFolder + "Lang/"), one per language,
// read whole with their encoding detected (UTF-8 or UTF-16 by byte-order mark, else UTF-8 when
// valid, else Windows-1252); SaveTranslation writes UTF-8 with a byte-order mark. Section
// "Authors", key "Name": the authors. One section per form, named after the form; one key per
// text: component name + "." + "Hint" | "TextHint" | "Caption" (WrenVcl.Common.TextProperties);
// the form's own hint is under the form's name. A line break is written as " CRLF ", and on
// reading "CRLF" with at most one blank on each side becomes one.
//
// Skipped: a form or component whose "Tag" property is 128, and a control bound to an action
// (the action is translated itself) unless ParseCtrlsWithAction. Missing or empty texts leave
// the design text. The chosen language is remembered by file name in the application's INI
// file (section "Translator", key "Last_Language"); "No_Language" switches translation off.
#pragma once

#include "WrenCore.AppData.h"

#include <functional>
#include <string>

class QObject;
class QWidget;

namespace WrenCore {
class TIniDocument;
}

namespace WrenVcl {

class TTranslator {
public:
    static constexpr int DontTranslateTag = 128;
    static constexpr const char16_t* NoLanguage = u"No_Language";

    // Reads the remembered language (default "English.ini"); loads nothing yet. Raises
    // EArgumentException "TTranslator.Create: aAppData parameter cannot be nil".
    explicit TTranslator(WrenCore::TAppDataCore* aAppData);
    // Remembers the current language's file name (a failure to write is logged, not raised).
    ~TTranslator();
    TTranslator(const TTranslator&) = delete;
    TTranslator& operator=(const TTranslator&) = delete;

    // The remembered language, or the default one when its file is missing; nothing for
    // "No_Language".
    void LoadLastTranslation();
    // Switches to the default language file.
    void LoadDefaultTranslation();
    // Translates every form from the current file, then calls OnTranslationLoaded.
    void LoadTranslation(bool ForceLoad);
    // Translates one form: only when the current file exists, the form's Tag is not 128, and
    // ForceLoad is true or the current language is not the one last loaded for all forms.
    void LoadTranslation(QWidget* Form, bool ForceLoad);
    // Writes the texts of every form to FileName, merged into its existing keys unless
    // Overwrite. File errors are raised.
    void SaveTranslation(const std::u16string& FileName, bool Overwrite);

    // "English.ini"
    static std::u16string DefaultLang();
    // AppFolder + "Lang/"
    static std::u16string GetLangFolder();

    // Full path of the current language file.
    const std::u16string& CurLanguage() const { return FCurLanguage; }
    // Switches to the language file Value (a full path; fails the assertion "CurLanguage var must
    // contain the full path!" otherwise) and translates every form. When Value is not the
    // default language and the default file exists, the forms take its texts first, so a text
    // the new file lacks falls back to English rather than to the previous language.
    void SetCurLanguage(const std::u16string& Value);
    // The file name of the current language file.
    std::u16string CurLanguageName() const;
    // The file name of the language last loaded for all forms; empty until then.
    const std::u16string& LastLanguage() const { return FLastLanguage; }

    // Called after each translation of all forms.
    std::function<void(TTranslator& Sender)> OnTranslationLoaded;
    // The authors named by the current language file ("TesselWorks" when it names none).
    std::u16string Authors;
    // Empty texts are not written by SaveTranslation.
    bool DontSaveEmpty = true;
    // Controls bound to an action are translated too.
    bool ParseCtrlsWithAction = false;

private:
    WrenCore::TIniDocument ReadLanguageFile() const;
    void LoadFormTranslation(QWidget* Form, bool ForceLoad, const WrenCore::TIniDocument& File);
    bool Translatable(const QObject* Component) const;
    void TranslateComponent(QObject* Component, const std::u16string& Section,
                            const WrenCore::TIniDocument& File) const;
    void SaveFormTranslation(QWidget* Form, WrenCore::TIniDocument* Ini) const;
    void SaveComponentTranslation(const QObject* Component, const std::u16string& Section,
                                  WrenCore::TIniDocument& Ini) const;

    std::u16string FCurLanguage;
    std::u16string FLastLanguage;
    WrenCore::TAppDataCore* FAppData;
};

} // namespace WrenVcl

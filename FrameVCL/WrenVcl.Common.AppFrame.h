// The application object as the frame's units see it.
//
// The control-state INI, the form base and the translator need three things that only the
// application object knows: which form is the main form, the translator it created, and the
// application's forms. The application object implements IAppFrame and publishes itself in
// AppFrame for its lifetime; until then (and in tests without one) the steps that need it are
// skipped, as they are before the application object exists.
#pragma once

#include <exception>
#include <string>
#include <vector>

class QWidget;

namespace WrenVcl {

class TTranslator;

class IAppFrame {
public:
    virtual ~IAppFrame() = default;
    // The application's main form; nullptr until it was created.
    virtual QWidget* MainForm() const = 0;
    // The translator owned by the application object; nullptr when there is none.
    virtual TTranslator* Translator() const = 0;
    // The top-level error handler: an error that left an event handler of a form. The default
    // is ShowDefaultException.
    virtual void HandleException(std::exception_ptr Error);
};

// Set by the application object right after its core is built, cleared by its destructor before
// it frees the translator.
inline IAppFrame* AppFrame = nullptr;

// AppFrame's main form, or nullptr.
QWidget* ApplicationMainForm();
// AppFrame's translator, or nullptr.
TTranslator* ApplicationTranslator();
// Errors must not unwind through Qt's event dispatch, so the frame's event handlers catch them
// and hand them here: to AppFrame's handler, or to ShowDefaultException without one.
void ApplicationHandleException(std::exception_ptr Error);
// Logs the error's message as an error (when the core exists) and shows it in an error box.
void ShowDefaultException(std::exception_ptr Error);
// The message of an error as the user sees it.
std::u16string ExceptionMessage(std::exception_ptr Error);

// Every form of the application (named top-level windows, shown or hidden), ordered by name.
std::vector<QWidget*> ApplicationForms();

} // namespace WrenVcl

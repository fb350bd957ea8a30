/*
 * Routes the frame's questions to the published AppFrame and falls back when none is set. Errors
 * then go to ShowDefaultException, and the main form and translator read as nullptr.
 * ExceptionMessage turns any captured error into user text, which ShowDefaultException logs and
 * shows in an error box. ApplicationForms collects the named top-level forms, sorted by name.
 */
#include "WrenVcl.Common.AppFrame.h"

#include "WrenCore.AppData.h"
#include "WrenCore.AppLog.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenVcl.Common.Components.h"
#include "WrenVcl.Common.Dialogs.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace WrenVcl {

void IAppFrame::HandleException(std::exception_ptr Error) {
    ShowDefaultException(Error);
}

void ApplicationHandleException(std::exception_ptr Error) {
    if (AppFrame)
        AppFrame->HandleException(Error);
    else
        ShowDefaultException(Error);
}

std::u16string ExceptionMessage(std::exception_ptr Error) {
    try {
        // Rethrowing recovers the error's type. Both WrenCore errors carry their own UTF-16
        // message, a standard exception's UTF-8 what() is converted, and anything else gets a
        // fixed text.
        std::rethrow_exception(Error);
    } catch (const WrenCore::Exception& error) {
        return error.Message();
    } catch (const WrenCore::EAssertionFailed& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return WrenCore::Utf8ToUtf16(error.what());
    } catch (...) {
        return u"Unknown error";
    }
}

void ShowDefaultException(std::exception_ptr Error) {
    const std::u16string message = ExceptionMessage(Error);
    WrenCore::AppLog(WrenCore::lvErrors, message);
    ShowErrorBox(message);
}

QWidget* ApplicationMainForm() {
    return AppFrame ? AppFrame->MainForm() : nullptr;
}

TTranslator* ApplicationTranslator() {
    return AppFrame ? AppFrame->Translator() : nullptr;
}

std::vector<QWidget*> ApplicationForms() {
    std::vector<QWidget*> forms;
    // Keeps widgets that IsForm accepts, that have an object name and that IsInternalObject
    // rejects. Unnamed windows are left out.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (IsForm(widget) && !widget->objectName().isEmpty() && !IsInternalObject(widget))
            forms.push_back(widget);
    // Qt keeps its windows in no particular order; sorting makes every run visit them alike.
    std::stable_sort(forms.begin(), forms.end(), [](const QWidget* a, const QWidget* b) {
        // Because the sort is stable, windows with equal names keep the order Qt listed them in.
        return a->objectName() < b->objectName();
    });
    return forms;
}

} // namespace WrenVcl

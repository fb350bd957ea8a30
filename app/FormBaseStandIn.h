// The parts of the library's form base and hot-key field that the main window uses, for as long
// as the library does not offer them yet. Same names and behaviour as the library's, so that
// switching is a change of includes.
#pragma once

#include "WrenCore.AppData.h"

#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>

#include <cstdint>
#include <string>
#include <vector>

namespace WrenVcl {

using TShortCut = std::uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// Holds one key combination as a shortcut code (low byte: virtual key).
class THotKey : public QLineEdit {
    Q_OBJECT

public:
    explicit THotKey(QWidget* parent = nullptr);
    TShortCut HotKey() const { return FHotKey; }
    void SetHotKey(TShortCut Value);

signals:
    void changed();

private:
    TShortCut FHotKey = scNone;
};

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TWrenForm : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QEvent::Type PostInitializeEvent = static_cast<QEvent::Type>(0x82E9);

    explicit TWrenForm(QWidget* AOwner = nullptr);

    virtual void FormPostInitialize() {}
    virtual void FormPreRelease() {}
    bool CloseQuery();
    bool Released() const { return Saved; }
    static void PostInitialize(QObject* Form);

protected:
    virtual void FormClose(TCloseAction&) {}
    virtual void FormDestroy() {}
    virtual void WMDropFiles(const std::vector<std::u16string>& Files);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    bool Saved = false;

private:
    void ReleaseStep();
};

} // namespace WrenVcl

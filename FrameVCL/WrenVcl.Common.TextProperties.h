// The texts of a component that a translation replaces, under the names language files use:
//   "Hint"      a widget's or an action's tool tip; setting it sets the status tip too, which the
//               status bar shows
//   "TextHint"  the grey text of an empty field: the "placeholderText" of any class that has one
//               (QLineEdit, QPlainTextEdit, QTextEdit, QComboBox...)
//   "Caption"   the text of buttons, labels and actions, the title of group boxes and menus, the
//               tab text of a tab widget's page, the window title of forms and dock widgets
#pragma once

#include <QString>

#include <string>
#include <string_view>

class QObject;

namespace WrenVcl {

enum class TTextProperty { Hint, TextHint, Caption };

inline constexpr TTextProperty TextProperties[] = {TTextProperty::Hint, TTextProperty::TextHint,
                                                   TTextProperty::Caption};

// "Hint", "TextHint" or "Caption".
std::u16string_view TextPropertyName(TTextProperty Property);
bool HasTextProperty(const QObject* Object, TTextProperty Property);
// Empty for an object without the property. An action's hint is its own tool tip, not the text Qt
// shows when it has none.
std::u16string GetTextProperty(const QObject* Object, TTextProperty Property);
// Does nothing for an object without the property.
void SetTextProperty(QObject* Object, TTextProperty Property, const std::u16string& Value);

// Sets the hint of a widget or action: its tool tip and its status tip.
void SetHint(QObject* Object, const QString& Hint);

} // namespace WrenVcl

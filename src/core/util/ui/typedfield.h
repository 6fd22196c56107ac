#pragma once
// Fields of typed values (a date, a time of day, a number in a range): what
// such a field cannot take is never replaced in silence. Left by a click, by
// Tab, by Enter or by a button of its window (clicked or by its key), a text
// the field cannot take stays on screen with the field's message, and the
// focus goes back to it with the text selected for correction; the button is
// not pressed and nothing of the text is taken. Another tab of the window is
// not shown while one of its fields holds such a text, however it is asked
// for (a click on the tab, its key, Ctrl+Tab, the arrows): the field says so.
// A click on the window's Close or Cancel button leaves it without a word.
//
// Every spin box (numbers, dates, times) and every field with a validator of
// a window the kit sets up is such a field. A field whose text is read
// through a picture says what it cannot take:
//
//   kn::checkTypedField(until, kn::TypedKind::Date, [](const QString& t) -> std::optional<QString> {
//       return readsAsDate(t) ? std::nullopt : std::optional(u'"' + t + u"\" is not a date.");
//   });
//
// and a window's OK asks the kit before it takes the fields:
//
//   if (!kn::typedFieldsTaken(this)) return;
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QAbstractSpinBox;
class QLineEdit;
class QValidator;
class QWidget;

namespace kn {

enum class TypedKind { Date, Time, Number };

// The field's message for a text it cannot take ("|" starts a line), or none
// when it takes the text.
using TypedRefusal = std::function<std::optional<QString>(const QString& text)>;

// Makes the field a field of typed values with its own rule.
void checkTypedField(QLineEdit* field, TypedKind kind, TypedRefusal refusal);

// A field of whole numbers from min to max: letters are refused as they are
// typed; a sign, digits and group separators may be typed, and a number
// outside the range is refused with its message when the field is left. A
// blank field is taken when blankAllowed (the window says what blank means).
void checkNumberField(QLineEdit* field, qint64 min, qint64 max, bool blankAllowed);
// A field of dates read through the picture; `today` gives the example of
// the message and the century of a two-digit year.
void checkDateField(QLineEdit* field, const QString& picture, std::function<QDate()> today, bool blankAllowed);
// A field of times of day ("T7B"); a blank is taken.
void checkTimeField(QLineEdit* field);

// A spin whose value not above 0 (or a blank) stands for `shown`: the spin
// shows that value as soon as it is left.
void showWhenNotPositive(QAbstractSpinBox* spin, int shown);

// What kind of typed field it is, none for any other control.
std::optional<TypedKind> typedKindOf(const QWidget* field);
// The message of the field for the text it holds now; none when it takes
// the text or is no typed field.
std::optional<QString> typedFieldRefusal(const QWidget* field);
// The caption of the fields' messages: "Invalid data".
QString typedFieldCaption();

// Before a window takes its fields (OK, Compute, a switch of page): the first
// shown field that cannot take its text is shown (its tab chosen) with its
// message and the focus; false then. (A button pressed with the mouse is not
// clicked when its press left a field that refused its text.)
bool typedFieldsTaken(QWidget* window);

// Installs the kit's watch over typed fields for the whole program (once;
// the window kit's set-up calls it).
void keepTypedValues();

} // namespace kn

#pragma once
// The calculator's formula tokens without a window: the standard categories
// and the 55 standard tokens written into an empty token table, the removal of
// token comments, and the parameter markers ("[", a kind letter, the prompt,
// "]") that are asked for when a token is copied into a formula.
#include "core/dictionary/records.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kn {

class Context;

inline constexpr int kTokenTextMax = 999;   // characters of a token's formula text
inline constexpr int kTokenNameMax = 30;
inline constexpr int kTokenDescriptionMax = 100;
inline constexpr int kTokenBufferSize = 1000;   // the calculator's token buffer, its end included

// The comment every protected token's text begins with.
QString protectedTokenText();
// What the token browse and the calculator leave in the buffer when no token was copied.
QString userCancelText();

struct StandardCategory {
    QString name;
    int32_t backColor;
};
struct StandardToken {
    int category;   // index into standardCategories()
    QString name;
    QString formula;
    int leftArrow;
    QString description;
    bool isProtected;
};
const std::vector<StandardCategory>& standardCategories();
const std::vector<StandardToken>& standardTokens();

struct TokenMessage {
    QString caption;
    QString text;
};
struct TokenLoadResult {
    bool wrote = false;       // the table was empty and the standard set was written
    int categoriesAdded = 0;
    int tokensAdded = 0;
    QList<TokenMessage> messages;   // shown by loadCalcTokens once the transaction is over
};

// Src:CalcTokens:Load: when the token table holds no token, writes the six
// standard categories of drawer 9 (reusing any of the same name) and the 55
// standard tokens with the ids 1 to 55, in one transaction, and then shows the
// messages of what could not be added. Changes nothing once a token exists.
TokenLoadResult loadCalcTokens(Context& ctx);
// The same without showing the messages.
TokenLoadResult writeStandardTokens(Context& ctx);

// Removing comments ("{" to the next "}"): every copy of a comment goes. On a
// "{" without a "}" after it, removal stops there; a "}" left over when no
// "{" is left is reported too. Positions count from 1, 0 = none.
struct CommentRemoval {
    QString text;
    int missingEnd = 0;     // position of the "{" that has no "}"
    int missingStart = 0;   // position of a "}" that has no "{"
    QList<int> origins;     // for each character of text, its position in the text given
};
CommentRemoval removeTokenComments(QString text);
// The calculator's and the token browse's wording of the two comment errors.
QString calculatorCommentMessage(const CommentRemoval& r);
QString tokenCommentMessage(const CommentRemoval& r);
QString formulaErrorCaption();

// The parameters of one token copy (PromptTokenParameters before asking):
// line breaks and comments removed, the distinct markers in ascending order
// of their text, or the text emptied when a "[" has no "]".
struct TokenFill {
    QString text;
    QStringList markers;
    QList<TokenMessage> messages;
};
TokenFill prepareTokenFill(const CalcTokenRecord& token, bool noPrompts);
// Applies one answer: "UserCancel" empties the text and ends the asking
// (false), a non-empty answer replaces every copy of the marker, an empty one
// leaves the marker in the text.
bool applyTokenAnswer(TokenFill& fill, const QString& marker, const QString& answer);

// Win:PromptTokParm's caption by the marker's kind letter, and its prompt:
// the marker without "[", the letter and "]", followed by ":".
QString promptCaption(const QString& marker);
QString promptText(const QString& marker);

} // namespace kn

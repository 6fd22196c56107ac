/*
 * Supplies the built-in formula tokens, stores them in an empty token table, and turns a stored
 * token into text ready for a formula. Loading walks the standard token list, finds or creates the
 * category for each group, and adds the rows inside one transaction, gathering messages instead of
 * showing them on the way. Copying a token runs in steps: prepareTokenFill strips line breaks and
 * comments and lists the parameter markers, promptCaption and promptText word the question for a
 * marker, and applyTokenAnswer puts the answer in. Comment removal stands on its own and also
 * keeps the original place of each remaining character.
 */
#include "calculator/calctokens.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/startup/program.h"

#include <algorithm>

namespace kn {

namespace {
QString s(const char* text) { return QString::fromUtf8(text); }
// Applied before both the search and the insert in categoryFor, so a stored name and the name
// looked for are cut alike.
constexpr int kCategoryNameMax = 25;
constexpr int kTokenDrawer = 9;
} // namespace

// The curly brackets matter: they make the notice a token comment, so removeTokenComments takes it
// out again before the text reaches a formula. Without them the sentence would be read as part of
// the formula.
QString protectedTokenText() { return s("{This base function is protected and cannot be edited.}"); }
// Compared exactly, case included, in applyTokenAnswer. An answer made of just this word therefore
// counts as a cancel and can't be used as a parameter value.
QString userCancelText() { return s("UserCancel"); }
QString formulaErrorCaption() { return s("Formula error"); }

// The position in this list is what StandardToken::category refers to, and it is used as an index
// without a range check. Inserting or moving an entry means renumbering the tokens below.
const std::vector<StandardCategory>& standardCategories()
{
    static const std::vector<StandardCategory> c{
        {s("Base functions"), 0x80FFFF},
        {s("Binary, octal, hexadecimal math"), 0x8CFFC0},
        {s("Trigonometry"), 0xFFDDFD},
        {s("Text and strings"), 0xFFD6B7},
        {s("Dates and time"), 0xBEF39A},
        {s("Geometry"), 0xFFDDFD},
    };
    return c;
}

// Keep the tokens of one category together: writeStandardTokens looks a category up again only
// when the index changes. The order also decides the ids, so with nothing skipped "+" gets 1 and
// "B", after the 16 base functions, gets 17. A new token put in the middle shifts the ids of those
// after it.
const std::vector<StandardToken>& standardTokens()
{
    // Markers are told apart by their exact text. The trapezoid's "[NLength of base 1]" and
    // "[Nlength of base 1]" differ only in the case of one letter, and that is what makes them two
    // questions; spelled alike, one answer would fill both bases.
    static const std::vector<StandardToken> t{
        // Base functions
        {0, s("+"), s("+"), 0, s("Addition - (2 + 3) = 5"), true},
        {0, s("-"), s("-"), 0, s("Subtraction - (5 - 3) = 2"), true},
        {0, s("*"), s("*"), 0, s("Multiplication - (2 * 3) = 6"), true},
        {0, s("/"), s("/"), 0, s("Division - (6 / 4) = 1.5"), true},
        {0, s("^"), s("^"), 0, s("Power - raise to the power of - (9 ^ .5) = 3"), true},
        {0, s("%"), s("%"), 0, s("Modulus - The remainder from division - (7 % 3) = 1"), true},
        {0, s("Result"), s("Result"), 0, s("The currently display Result value"), true},
        {0, s("Memory"), s("Memory"), 0, s("The currently display Memory value"), true},
        {0, s("Int()"), s("INT([NDecimal expression])"), 1, s("truncate the fraction - INT(123.55) = 123"), true},
        {0, s("ABS()"), s("ABS([NDecimal expression])"), 1, s("The absolute value - ABS(-5) = 5"), true},
        {0, s("ROUND()"), s("ROUND([NDecimal expression],.01)"), 5, s("Round an expression to nearest .01 - Round(.026,.01) = .03"), true},
        {0, s("ROUND()"), s("ROUND([NDecimal expression],1)"), 3, s("Round an expression to nearest Integer"), true},
        {0, s("SQRT()"), s("SQRT([NDecimal expression])"), 1, s("Compute the square root - SQRT(9) = 3"), true},
        {0, s("LOG10()"), s("LOG10([NDecimal expression])"), 1, s("Compute the decimal logarithm LOG10(10) = 1"), true},
        {0, s("LOGE()"), s("LOGE([NDecimal expression])"), 1, s("Compute the natural logarithm LOGE(1) = 0"), true},
        {0, s("CHOOSE()"), s("CHOOSE([SBoolean Expression],[STrue result],[SFalse result])"), 3,
         s("Allows for a branch in the computation - See help for more details"), true},
        // Binary, octal, hexadecimal math
        {1, s("B"), s("B"), 0, s("Sufix to designate number is Binary - 10B = 2 decimal"), true},
        {1, s("H"), s("H"), 0, s("Sufix to designate number is Hexadecimal - 10H = 16 decimal"), true},
        {1, s("O"), s("O"), 0, s("Sufix to designate number is Octal - 10O = 8 decimal"), true},
        {1, s("BAND()"), s("BAND([IInteger or binary value],[IBinary mask])"), 2, s("Bitwise AND"), true},
        {1, s("BOR()"), s("BOR([IInteger or binary value],[IBinary mask])"), 2, s("Bitwise OR"), true},
        {1, s("BXOR()"), s("BXOR([IInteger or binary value],[IBinary mask])"), 1, s("Bitwise exclusive OR"), true},
        // Trigonometry
        {2, s("Pi"), s("Pi"), 0, s("The value of Pi = 3.1415926535898"), true},
        {2, s("Rad2Deg"), s("Rad2Deg"), 0, s("Degrees per radian = 57.295779513082"), true},
        {2, s("Deg2Rad"), s("Deg2Rad"), 0, s("Radians per degree = 0.0174532925199"), true},
        {2, s("SIN()"), s("SIN([AThe angle]*Deg2Rad)"), 9, s("Sine of an angle using degrees"), true},
        {2, s("COS()"), s("COS([AThe angle]*Deg2Rad)"), 9, s("Cosine of an angle using degrees"), true},
        {2, s("TAN()"), s("TAN([AThe angle]*Deg2Rad)"), 9, s("Tangent of an angle using degrees"), true},
        {2, s("ASIN()"), s("ASIN([NThe SIN() of the angle])*Rad2Deg"), 9, s("Arcsine of SIN() returns the angle in degrees"), true},
        {2, s("ACOS()"), s("ACOS([NThe COS() of the angle])*Rad2Deg"), 9, s("Arccosine of COS() returns the angle in degrees"), true},
        {2, s("ATAN()"), s("ATAN([NThe TAN() of the angle])*Rad2Deg"), 9, s("Arctangent of TAN() returns the angle in degrees"), true},
        // Text and strings
        {3, s("UPPER()"), s("UPPER([SText])"), 1, s("Convert the text to upper case - UPPER('abc') = ABC"), true},
        {3, s("LOWER()"), s("LOWER([SText])"), 1, s("Convert the text to lower case - LOWER('ABC') = abc"), true},
        {3, s("SUB()"), s("SUB([SText],[IStart position],[ILength])"), 3, s("Part of a text - SUB('ABCDE',2,3) = BCD"), true},
        {3, s("LEFT()"), s("LEFT([SText])"), 1, s("Left justify - leading spaces are moved to the end"), true},
        {3, s("RIGHT()"), s("RIGHT([SText])"), 1, s("Right justify - trailing spaces are moved to the front"), true},
        {3, s("CLIP()"), s("CLIP([SText])"), 1, s("Remove the trailing spaces - CLIP('AB  ') = AB"), true},
        {3, s("LEN()"), s("LEN([SText])"), 1, s("The length of a text - LEN('ABC') = 3"), true},
        {3, s("FORMAT()"), s("FORMAT([SAny data],@[SFormatting picture])"), 3,
         s("Creates a formatted string using a format specified - see help manual"), true},
        {3, s("INSTRING()"), s("INSTRING([SSub string search with],[SString to search])"), 2,
         s("Return the begin position of the search string within the string to search"), true},
        // Dates and time
        {4, s("TODAY()"), s("TODAY()"), 0, s("Returns the current system date as a number - 4 = January 1, 1801"), true},
        {4, s("CLOCK()"), s("CLOCK()"), 0, s("Returns the time of day as a number - 1 = midnight, 360001 = 1 AM"), true},
        {4, s("DATE()"), s("DATE([IMonth],[IDay],[NYear])"), 3, s("Returns the Month, day, year converted to a number"), true},
        {4, s("DAY()"), s("DAY([IDate as a number])"), 1, s("Returns the day of the month of a date number"), true},
        {4, s("MONTH()"), s("MONTH([IDate as a number])"), 1, s("Returns the month of a date number"), true},
        {4, s("YEAR()"), s("YEAR([IDate as a number])"), 1, s("Returns the year of a date number"), true},
        {4, s("DAYNAME()"), s("DAYNAME([IDate as a number])"), 1, s("Returns the day of the week name"), true},
        // Geometry
        {5, s("Area of a triangle - 3 sides"),
         s("(.25*(([NSide a]+[NSide b]+[NSide c])*(-[NSide a]+[NSide b]+[NSide c])*([NSide a]-[NSide b]+[NSide c])"
           "*([NSide a]+[NSide b]-[NSide c]))^.5)"),
         0, s("Area of a triangle from 3 sides"), false},
        {5, s("Area of a circle"), s("(Pi*[NRadius]^2)"), 0, s("Area of a circle from its radius"), false},
        {5, s("Area of a rectangle"), s("([NLength]*[NWidth])"), 0, s("Area of a rectangle from its length and width"), false},
        {5, s("Area of a square"), s("([NLength of a side]^2)"), 0, s("Area of a square from the length of one side"), false},
        {5, s("Area of a trapezoid"), s("((([NLength of base 1]+[Nlength of base 1])/2)*[NHeight1])"), 3,
         s("From the length of the two bases and the height compute the trapezoid area"), false},
        {5, s("Area of polygon - side"),
         s("([Nlength of any side]^2*([INumber of sides]))/(4*TAN(Pi/[INumber of sides]))"), 0,
         s("From the length of one side and the number of sides compute polygon area"), false},
        {5, s("Area of polygon - radius"), s("(([INumber of sides]*[NRadius]^2*SIN(2*Pi/[INumber of sides]))/2)"), 0,
         s("From the radius and the number of sides compute the polygon area"), false},
        {5, s("Polygon radius from side"), s("([Nlength of any side]/(2*SIN(Pi/[INumber of sides])))"), 0,
         s("From the length of one side and the number of sides compute the polygon radius"), false},
    };
    return t;
}

namespace {

// Finds the category of drawer 9 with this name, or adds it; its id, or 0.
int32_t categoryFor(Managers& m, const StandardCategory& c, QList<int32_t>& added)
{
    // "Binary, octal, hexadecimal math" becomes "Binary, octal, hexadecima", 25 characters.
    // Searching for the full name would never match the row stored under the cut one.
    const QString name = c.name.left(kCategoryNameMax);
    // Used twice: first to reuse an existing category, then to learn the id of the row just
    // inserted. The match ignores case and outer spaces, so a category the user already has under
    // such a name is taken as it is, with its own colour.
    auto find = [&]() -> int32_t {
        const auto row = m.ctx.program().tables().categories.find([&](const CategoryRecord& r) {
            return r.categoryType == kTokenDrawer && r.sysId > 0
                   && QString::compare(r.decription.trimmed(), name, Qt::CaseInsensitive) == 0;
        });
        return row ? row->sysId : 0;
    };
    if (const int32_t id = find())
        return id;
    CategoryRecord& rec = m.categories.rec();
    // Starts from an empty record so that nothing left in the shared buffer gets into the new row.
    rec = CategoryRecord{};
    rec.categoryType = kTokenDrawer;
    rec.decription = name;
    rec.foreColor = 0;
    rec.backColor = c.backColor;
    rec.hidden = 0;
    if (m.categories.insert() != DbOk)
        return 0;
    const int32_t id = find();
    // Only ids created here are noted. A reused category stays out of the list, so the cleanup in
    // writeStandardTokens can't remove one that was there before.
    if (id != 0)
        added << id;
    return id;
}

} // namespace

// Works in three stages: check that the table is empty, write categories and tokens in a
// transaction, then tidy the category table and the counts. One failing token leaves a message and
// the loop goes on; a transaction that can't start ends the call at once, and a failed commit sets
// the token count back to 0.
TokenLoadResult writeStandardTokens(Context& ctx)
{
    TokenLoadResult result;
    Managers& m = managers(ctx);
    Cursor<CalcTokenRecord>& tokens = m.calcTokens.cursor();
    tokens.set(0);
    // A single token of any kind is enough to stop here, with wrote still false. This also keeps
    // the ids, which are counted from 1 below, from meeting existing rows.
    if (tokens.count() > 0)
        return result;
    Storage& storage = ctx.program().storage();
    QList<int32_t> addedCategories;
    // Put back at the end, so a caller's current category record survives the inserts made here.
    // The return on a failed start needs no restore, as no category has been touched by then.
    const CategoryRecord savedCat = ctx.cat;
    {
        SqlTransaction tx(storage.db());
        if (!tx.ok()) {
            result.messages << TokenMessage{s("Program error"), s("The calculator tokens could not be written|")
                                                                    + storage.db().errorText()};
            return result;
        }
        // Becomes the token's id. It rises only once a category is known, so a token skipped for
        // want of one uses no number, while a token whose add fails does and leaves a gap.
        int counter = 0;
        int currentIndex = -1;
        int32_t currentId = 0;
        for (const StandardToken& t : standardTokens()) {
            const StandardCategory& cat = standardCategories()[size_t(t.category)];
            // The two length checks only report. The token is still written, with its name and
            // description cut to the field limits further down.
            if (t.name.size() > 32)
                result.messages << TokenMessage{s("Formula import error"), s("Token Name ") + t.name + s(" is too long = ")
                                                                              + QString::number(t.name.size())};
            if (t.description.size() > 102)
                result.messages << TokenMessage{s("Formula import error"), s("Token Description ") + t.description
                                                                              + s(" is too long = ")
                                                                              + QString::number(t.description.size())};
            // An id of 0 means the last attempt failed, so the next token of the same category
            // tries again rather than being dropped unseen. If the category keeps failing, each of
            // its tokens adds its own message.
            if (currentIndex != t.category || currentId == 0) {
                currentIndex = t.category;
                currentId = categoryFor(m, cat, addedCategories);
            }
            if (currentId == 0) {
                result.messages << TokenMessage{s("Program error"),
                                                s("Error adding calculator standard category = ||") + cat.name};
                continue;
            }
            ++counter;
            CalcTokenRecord& r = m.calcTokens.rec();
            // Clears the fields of the token before, which would otherwise carry over into this
            // row.
            r = CalcTokenRecord{};
            r.sysId = counter;
            r.category = currentId;
            r.protectedToken = t.isProtected ? 1 : 0;
            // The notice and the line breaks after it are part of the stored text and count
            // towards its 999 characters. prepareTokenFill removes both, so "INT(...)" comes out
            // without them.
            const QString text = (t.isProtected ? protectedTokenText() + s("\r\n\r\n") : QString()) + t.formula.trimmed();
            r.token = text.left(kTokenTextMax);
            r.name = t.name.trimmed().left(kTokenNameMax);
            r.description = t.description.trimmed().left(kTokenDescriptionMax);
            r.leftArrow = int16_t(t.leftArrow);
            if (m.calcTokens.add() != DbOk) {
                result.messages << TokenMessage{s("Warning"), s("Unexpected error ") + ctx.errorText
                                                                  + s("||Attempting to add a standard calculator token = ")
                                                                  + t.description};
                continue;
            }
            ++result.tokensAdded;
        }
        // Tokens counted in the loop are not final until this succeeds. Setting the count to 0 on
        // failure is also what lets the category cleanup below run.
        if (!tx.commit()) {
            result.messages << TokenMessage{s("Program error"), s("The calculator tokens could not be written|")
                                                                    + storage.db().errorText()};
            result.tokensAdded = 0;
        }
    }
    if (result.tokensAdded == 0 && !addedCategories.isEmpty()) {
        // Nothing was stored: the shared category rows go again.
        ctx.program().tables().categories.remove([&](const CategoryRecord& r) { return addedCategories.contains(r.sysId); });
        addedCategories.clear();
    }
    ctx.cat = savedCat;
    // Taken after the cleanup has emptied the list, so categories that were withdrawn again are
    // not reported as added.
    result.categoriesAdded = int(addedCategories.size());
    result.wrote = true;
    return result;
}

// Showing the messages is kept apart from the writing so that no message box waits for the user
// while the transaction is open.
TokenLoadResult loadCalcTokens(Context& ctx)
{
    TokenLoadResult r = writeStandardTokens(ctx);
    for (const TokenMessage& msg : r.messages)
        myMessage(msg.text, msg.caption);
    return r;
}

// Takes out one distinct comment per pass, with all its copies, then searches again from the
// start. "2{a}+3{a}" gives "2+3" with origins 1, 5, 6, so an error at the "+" can be shown at
// place 5 of the text given. At most one of missingEnd and missingStart is set, because a missing
// end returns before the other check.
CommentRemoval removeTokenComments(QString text)
{
    CommentRemoval r;
    r.origins.reserve(text.size());
    for (int i = 1; i <= text.size(); ++i)
        r.origins.append(i);
    for (;;) {
        const qsizetype open = text.indexOf(u'{');
        if (open < 0)
            break;
        // The first "}" closes the comment, so comments don't nest: "{a{b}" is one comment, inner
        // "{" included.
        const qsizetype close = text.indexOf(u'}', open);
        if (close < 0) {
            r.missingEnd = int(open) + 1;
            r.text = text;
            return r;
        }
        // Every copy goes, each with the places of its characters.
        const QString comment = text.mid(open, close - open + 1);
        for (qsizetype at = open; at >= 0; at = text.indexOf(comment, at)) {
            // Text and origins must lose the same range together, or every later character would
            // be given a wrong place.
            text.remove(at, comment.size());
            r.origins.remove(at, comment.size());
        }
    }
    // No "{" is left at this point, so a "}" found here can't belong to a comment. Only the first
    // one is reported, and it stays in the text.
    if (const qsizetype close = text.indexOf(u'}'); close >= 0)
        r.missingStart = int(close) + 1;
    r.text = text;
    return r;
}

// Returns an empty text when neither position is set, so callers test the positions first.
QString calculatorCommentMessage(const CommentRemoval& r)
{
    if (r.missingEnd)
        return s("Your formula has a token comment that is missing an ending curly bracket that corresponds to the "
                 "starting curly bracket at ")
               + QString::number(r.missingEnd);
    if (r.missingStart)
        return s("Your formula has a token comment that is missing an starting curly bracket that corresponds to the "
                 "ending curly bracket at ")
               + QString::number(r.missingStart);
    return {};
}

QString tokenCommentMessage(const CommentRemoval& r)
{
    if (r.missingEnd)
        return s("Your formula has a token comment that is missing an ending curly bracket that corresponds to the "
                 "starting curly bracket at position ")
               + QString::number(r.missingEnd);
    if (r.missingStart)
        return s("Your formula has a token comment that is missing a starting curly bracket that corresponds to the "
                 "ending curly bracket at position ")
               + QString::number(r.missingStart);
    return {};
}

// A comment error is reported but the copy goes on with what is left of the text, whereas a "["
// without "]" empties both text and markers. Callers have to look at the messages as well as the
// text.
TokenFill prepareTokenFill(const CalcTokenRecord& token, bool noPrompts)
{
    TokenFill f;
    QString text = token.token;
    // Done before the comments and markers are searched, so a marker broken over two lines is
    // joined and matches its other copies.
    text.remove(u'\n');
    text.remove(u'\r');
    const CommentRemoval c = removeTokenComments(text);
    if (c.missingEnd || c.missingStart)
        f.messages << TokenMessage{formulaErrorCaption(), tokenCommentMessage(c)};
    f.text = c.text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = f.text.indexOf(u'[', from);
        if (open < 0)
            break;
        const qsizetype close = f.text.indexOf(u']', open + 1);
        if (close < 0) {
            f.messages << TokenMessage{formulaErrorCaption(),
                                       s("Your formula has a token that is missing an ending bracket that corresponds "
                                         "to the starting bracket at ")
                                           + QString::number(open + 1)};
            f.markers.clear();
            f.text.clear();
            return f;
        }
        const QString marker = f.text.mid(open, close - open + 1);
        // Each distinct marker is asked for once. The polygon area from a side holds "[INumber of
        // sides]" twice, yet gives two markers in all, and after sorting it comes before "[Nlength
        // of any side]".
        if (!f.markers.contains(marker))
            f.markers << marker;
        from = close;
    }
    std::sort(f.markers.begin(), f.markers.end());
    // Without prompts a protected token becomes a bare call: "ROUND([NDecimal expression],.01)"
    // turns into "ROUND(,.01)". Other tokens, such as the geometry formulas, keep their markers in
    // the text and in the list even then.
    if (noPrompts && token.protectedToken == 1) {
        for (const QString& marker : f.markers)
            f.text.remove(marker);
        f.markers.clear();
    }
    return f;
}

// Changes the fill in place. On a cancel the marker list is emptied too, so a caller that loops
// over fill.markers must stop as soon as this returns false. After a normal answer the list stays
// as it was.
bool applyTokenAnswer(TokenFill& fill, const QString& marker, const QString& answer)
{
    if (answer == userCancelText()) {
        fill.text.clear();
        fill.markers.clear();
        return false;
    }
    if (!answer.isEmpty())
        fill.text.replace(marker, answer);
    return true;
}

QString promptCaption(const QString& marker)
{
    // The kind letter counts in either case. A marker too short to have one gives a null
    // character, which matches no kind and leads to the empty caption.
    const QChar kind = marker.size() > 1 ? marker[1].toUpper() : QChar();
    if (kind == u'S')
        return s("Enter text string");
    if (kind == u'N')
        return s("Enter decimal value");
    if (kind == u'I')
        return s("Enter whole integer value");
    if (kind == u'A')
        return s("Enter angle in degrees");
    return {};
}

// "[NRadius]" loses "[N" and then "]", giving "Radius:". For "[]" nothing is left after the first
// two characters, so the size check keeps chopped from being asked to cut one from an empty text;
// the prompt is then just ":".
QString promptText(const QString& marker) { return marker.mid(2).chopped(marker.size() > 2 ? 1 : 0) + u':'; }

} // namespace kn

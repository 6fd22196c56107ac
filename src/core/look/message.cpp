#include "core/look/message.h"

#include "platform/messagelog.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kn {

namespace {

struct FixedButton {
    int bit;
    const char16_t* label;
    MessageButtonIcon icon;
};

// The eight positions in layout order; a numeric buttons argument shows the
// positions whose bit is set, and such a button answers with its bit.
constexpr std::array<FixedButton, 8> kFixedButtons{{
    {MessageButton::Ok, u"&OK", MessageButtonIcon::Ok},
    {MessageButton::Yes, u"&Yes", MessageButtonIcon::Ok},
    {MessageButton::Retry, u"&Retry", MessageButtonIcon::Ok},
    {MessageButton::Ignore, u"&Ignore", MessageButtonIcon::Ok},
    {MessageButton::No, u"&No", MessageButtonIcon::Close},
    {MessageButton::Abort, u"&Abort", MessageButtonIcon::Close},
    {MessageButton::Cancel, u"&Cancel", MessageButtonIcon::Close},
    {MessageButton::Help, u"&Help", MessageButtonIcon::Help},
}};

constexpr int kMaxButtons = 8;
constexpr int kButtonsInFirstRow = 5;

// The low eight bits of a plain number ("6", "+6", "-1"), or nothing when the
// text is something else. Folding digit by digit keeps any length exact.
std::optional<int> lowBitsOfNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    int low = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        low = (low * 10 + (c - u'0')) % 256;
    }
    if (negative)
        low = (256 - low) % 256; // two's complement
    return low;
}

QMutex g_hookMutex;
MessageHook g_hook;

} // namespace

MessageIconKind messageIconKind(const QString& icon)
{
    QString i = icon.trimmed();
    if (i.startsWith(u'~'))
        return MessageIconKind::Builtin;
    if (i.startsWith(QLatin1String("ICON:"), Qt::CaseInsensitive))
        i.remove(0, 5);
    i = i.toLower();
    if (i == QLatin1String("question"))
        return MessageIconKind::Question;
    if (i == QLatin1String("exclamation") || i == QLatin1String("warning"))
        return MessageIconKind::Warning;
    if (i == QLatin1String("asterisk") || i == QLatin1String("information"))
        return MessageIconKind::Information;
    if (i == QLatin1String("hand") || i == QLatin1String("error") || i == QLatin1String("stop"))
        return MessageIconKind::Error;
    return MessageIconKind::None;
}

QString messageButtons(int bits)
{
    return QString::number(bits);
}

QString messageText(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    QString shown = text.mid(first, last - first);
    shown.replace(u'|', u'\n');
    shown.replace(QStringLiteral("<9>"), QStringLiteral("\t"));
    shown.truncate(kMessageTextLimit);
    return shown;
}

QStringList messageLines(const QString& shownText)
{
    return shownText.split(u'\n');
}

QList<MessageButtonSpec> messageButtonSpecs(const QString& buttons)
{
    QList<MessageButtonSpec> buttonList;
    if (buttons.trimmed().isEmpty()) {
        const FixedButton& ok = kFixedButtons[0];
        buttonList.append({1, QString::fromUtf16(ok.label), ok.bit, ok.icon});
        return buttonList;
    }
    if (const std::optional<int> bits = lowBitsOfNumber(buttons)) {
        for (int i = 0; i < kMaxButtons; ++i) {
            const FixedButton& b = kFixedButtons[size_t(i)];
            if (*bits & b.bit)
                buttonList.append({i + 1, QString::fromUtf16(b.label), b.bit, b.icon});
        }
        return buttonList;
    }
    // A label list: label n on position n, answering n. An empty label between
    // two "|" is an empty button; nothing after a final "|" is no button.
    QStringList labels = buttons.split(u'|');
    if (labels.size() > 1 && labels.last().isEmpty())
        labels.removeLast();
    for (int i = 0; i < labels.size() && i < kMaxButtons; ++i)
        buttonList.append({i + 1, labels[i], i + 1, MessageButtonIcon::None});
    return buttonList;
}

int messageCloseAnswer(const MessageRequest& request)
{
    if (request.closeButton != 0)
        return request.closeButton;
    return request.defaultButton;
}

int messageUnattendedAnswer(const MessageRequest& request)
{
    if (request.defaultButton != 0)
        return request.defaultButton;
    const QList<MessageButtonSpec> buttonList = messageButtonSpecs(request.buttons);
    return buttonList.isEmpty() ? 0 : buttonList.first().result;
}

MessageDesign MessageDesign::scaled(double sx, double sy) const
{
    const auto x = [sx](int v) { return int(std::lround(v * sx)); };
    const auto y = [sy](int v) { return int(std::lround(v * sy)); };
    MessageDesign s = *this;
    s.windowWidth = x(windowWidth);
    s.textX = x(textX);
    s.textWidth = x(textWidth);
    s.maxExtraWidth = x(maxExtraWidth);
    s.buttonWidth = x(buttonWidth);
    s.labelAllowance = x(labelAllowance);
    s.buttonGap = x(buttonGap);
    s.oneLineNarrowing = x(oneLineNarrowing);
    s.toggleWidth = x(toggleWidth);
    s.textY = y(textY);
    s.buttonHeight = y(buttonHeight);
    s.rowGap = y(rowGap);
    s.bottomMargin = y(bottomMargin);
    s.secondRowOffset = y(secondRowOffset);
    s.lineSlack = y(lineSlack);
    s.toggleHeight = y(toggleHeight);
    return s;
}

MessageLayout layoutMessage(const MessageDesign& d, const MessageMeasures& m)
{
    MessageLayout l;

    // Button widths grow or shrink with their labels; buttons 1 to 5 form the
    // first row, 6 to 8 the second.
    const int count = int(std::min<qsizetype>(m.labelWidths.size(), kMaxButtons));
    QList<int> widths;
    int row1 = 0;
    int row2 = 0;
    for (int k = 0; k < count; ++k) {
        const int w = d.buttonWidth + m.labelWidths[k] - d.labelAllowance;
        widths.append(w);
        if (k < kButtonsInFirstRow)
            row1 += w + (k < kButtonsInFirstRow - 1 ? d.buttonGap : 0);
        else
            row2 += w + (k < kMaxButtons - 1 ? d.buttonGap : 0);
    }
    l.secondRow = count > kButtonsInFirstRow;

    // Wide lines widen the text by at most maxExtraWidth; long rows widen the
    // window (a long second row too, so that it never runs off the window).
    const int begin = d.begin();
    l.windowWidth = d.windowWidth;
    int textWidth = d.textWidth;
    if (m.widestLine > d.textWidth || row1 > begin || row2 > begin) {
        l.extraWidth = std::clamp(m.widestLine - d.textWidth, 0, d.maxExtraWidth);
        textWidth += l.extraWidth;
        l.windowWidth = d.windowWidth + std::max({l.extraWidth, row1 - begin, row2 - begin});
    }

    // Up to 18 lines show; more scroll.
    int textHeight = m.textHeight;
    int rowY = d.textY + textHeight + d.rowGap;
    l.windowHeight = rowY + d.buttonHeight + d.bottomMargin;
    l.lineCount = m.lineCount ? std::max(1, m.lineCount(textWidth)) : 1;
    l.oneLine = l.lineCount < 2;
    if (!l.oneLine) {
        l.shownLines = std::min(l.lineCount, kMessageMaxShownLines);
        l.verticalScroll = l.lineCount > kMessageMaxShownLines;
        l.addedHeight = int(m.lineHeight * (l.shownLines - 1) + d.lineSlack);
        textHeight += l.addedHeight;
        rowY += l.addedHeight;
        l.windowHeight += l.addedHeight;
    } else {
        l.windowWidth -= d.oneLineNarrowing;
    }
    if (l.secondRow)
        l.windowHeight += d.secondRowOffset;
    l.text = QRect(d.textX, d.textY, textWidth, textHeight);

    // The toggles sit side by side in the bottom-right corner of the text's
    // frame, in a strip below the text (in the room between the text and the
    // buttons), so that they cover neither the text nor its scroll bars; a
    // one-line box hides them 9 further left.
    l.frame = l.oneLine ? l.text : l.text.adjusted(0, 0, 0, d.toggleHeight + 1);
    const int right = l.frame.x() + l.frame.width();
    const int bottom = l.frame.y() + l.frame.height();
    const int shift = l.oneLine ? d.oneLineNarrowing : 0;
    l.leftRightToggle = QRect(right - d.toggleWidth - shift, bottom - d.toggleHeight, d.toggleWidth, d.toggleHeight);
    l.upDownToggle = l.leftRightToggle.translated(-d.toggleWidth - 1, 0);

    // Each row is centred in the window.
    int x = (l.windowWidth - row1) / 2 + 2;
    for (int k = 0; k < count; ++k) {
        if (k == kButtonsInFirstRow)
            x = (l.windowWidth - row2) / 2 + 2;
        const int y = k < kButtonsInFirstRow ? rowY : rowY + d.secondRowOffset;
        l.buttons.append(QRect(x, y, widths[k], d.buttonHeight));
        x += widths[k] + d.buttonGap;
    }
    return l;
}

void setMessageHook(MessageHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_hook = std::move(hook);
}

std::optional<int> answerFromMessageLog(const MessageRequest& request)
{
    if (messageLogPath().isEmpty())
        return std::nullopt;
    QStringList labels;
    for (const MessageButtonSpec& b : messageButtonSpecs(request.buttons))
        labels << b.label;
    // The log is tab-separated: a tab of the text is written back as "<9>".
    QString text = messageText(request.text);
    text.replace(u'\t', QStringLiteral("<9>"));
    if (!appendMessageLog(request.caption, text, labels))
        std::fprintf(stderr, "Kestrelon: cannot write the message log %s\n", qPrintable(messageLogPath()));
    return messageUnattendedAnswer(request);
}

int myMessage(const MessageRequest& request)
{
    MessageHook hook;
    {
        QMutexLocker lock(&g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        return hook(request);
    return standardMessageBox(request);
}

int standardMessageBox(const MessageRequest& request)
{
    if (const std::optional<int> answer = answerFromMessageLog(request))
        return *answer;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(request.caption), qPrintable(messageText(request.text)));
    return messageUnattendedAnswer(request);
}

int myMessage(const QString& text, const QString& caption, const QString& icon,
              const QString& buttons, int defaultButton, int style)
{
    return myMessage(MessageRequest{text, caption, icon, buttons, defaultButton, style});
}

int myMessage(const QString& text, const QString& caption, const QString& icon,
              int buttonBits, int defaultButton, int style)
{
    return myMessage(MessageRequest{text, caption, icon, messageButtons(buttonBits), defaultButton, style});
}

} // namespace kn

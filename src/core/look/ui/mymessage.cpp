#include "core/look/ui/mymessage.h"

#include "core/look/ui/builtinpictures.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/paths.h"
#include "platform/ui/nestedloop.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <optional>

namespace kn {

namespace {

const QString kSection = QStringLiteral("MyMessage");
constexpr int kPositions = 8;
constexpr int kWindowFontSize = 8;
constexpr int kIconSide = 32;

QMutex g_lookMutex;
std::optional<MessageLook> g_look;

// The label as drawn: "&&" is one "&", a single "&" marks the mnemonic.
QString drawnLabel(const QString& label)
{
    QString out;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == u'&') {
            if (i + 1 < label.size() && label[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += label[i];
    }
    return out;
}

QIcon buttonIcon(MessageButtonIcon icon)
{
    switch (icon) {
    case MessageButtonIcon::Ok:
        return builtinIcon(QStringLiteral("~CheckG-16-64.ico"));
    case MessageButtonIcon::Close:
        return builtinIcon(QStringLiteral("~CancelR-16-64.ico"));
    case MessageButtonIcon::Help:
        return builtinIcon(QStringLiteral("~Help-16-64.ico"));
    case MessageButtonIcon::None:
        break;
    }
    return {};
}

// The sign left of the text.
QIcon messageIcon(const QString& icon)
{
    switch (messageIconKind(icon)) {
    case MessageIconKind::Question:
        return desktopThemeIcon(QStringLiteral("dialog-question-symbolic"), QColor(0x1C, 0x71, 0xD8));
    case MessageIconKind::Warning:
        return desktopThemeIcon(QStringLiteral("dialog-warning-symbolic"), QColor(0xE6, 0x61, 0x00));
    case MessageIconKind::Information:
        return desktopThemeIcon(QStringLiteral("dialog-information-symbolic"), QColor(0x1C, 0x71, 0xD8));
    case MessageIconKind::Error:
        return desktopThemeIcon(QStringLiteral("dialog-error-symbolic"), QColor(0xC0, 0x1C, 0x28));
    case MessageIconKind::Builtin: return builtinIcon(icon.trimmed());
    case MessageIconKind::None: break;
    }
    return {};
}

// Width of a line as a one-line control shows it (tabs expanded).
double lineWidth(const QString& line, const QFont& font, const QTextOption& option)
{
    QTextLayout layout(line, font);
    QTextOption o = option;
    o.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(o);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    if (l.isValid())
        l.setLineWidth(1e6);
    layout.endLayout();
    return l.isValid() ? l.naturalTextWidth() : 0.0;
}

// Lines a text takes when wrapped at a width.
int wrappedLines(const QStringList& lines, const QFont& font, const QTextOption& option, double width)
{
    int count = 0;
    QTextOption o = option;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& line : lines) {
        QTextLayout layout(line, font);
        layout.setTextOption(o);
        layout.beginLayout();
        int n = 0;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            ++n;
        }
        layout.endLayout();
        count += std::max(1, n);
    }
    return count;
}

} // namespace

void setMessageLook(const MessageLook& look)
{
    QMutexLocker lock(&g_lookMutex);
    g_look = look;
}

void resetMessageLook()
{
    QMutexLocker lock(&g_lookMutex);
    g_look.reset();
}

MessageLook messageLook()
{
    {
        QMutexLocker lock(&g_lookMutex);
        if (g_look)
            return *g_look;
    }
    const QPalette palette = QApplication::palette();
    return {QApplication::font(), palette.color(QPalette::Text), palette.color(QPalette::Base)};
}

MyMessage::MyMessage(const MessageRequest& request, QWidget* parent)
    : QDialog(parent)
    , m_answer(messageCloseAnswer(request))
{
    setObjectName(kSection);
    setWindowTitle(request.caption);
    setSizeGripEnabled(false);
    // A box has a title and a close box, no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The box in the program's screen font at size 8, the text in the drawer's.
    QFont windowFont = QApplication::font();
    windowFont.setPointSize(kWindowFontSize);
    setFont(windowFont);

    const MessageLook look = messageLook();
    QPalette boxPalette = palette();
    if (look.back.isValid())
        boxPalette.setColor(QPalette::Window, look.back);
    if (look.text.isValid())
        boxPalette.setColor(QPalette::WindowText, look.text);
    setPalette(boxPalette);

    // The text's frame lies behind the text and its scroll toggles, in the
    // text's background.
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("LTEXT:FRAME"));
    m_frame->setAutoFillBackground(true);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("LTEXT"));
    m_text->setReadOnly(true);
    // The message reads as text, not as a field to type in.
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(look.font);
    QPalette textPalette = m_text->palette();
    if (look.text.isValid())
        textPalette.setColor(QPalette::Text, look.text);
    if (look.back.isValid())
        textPalette.setColor(QPalette::Base, look.back);
    m_text->setPalette(textPalette);
    QPalette framePalette = m_frame->palette();
    framePalette.setColor(QPalette::Window, textPalette.color(QPalette::Base));
    m_frame->setPalette(framePalette);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setPlainText(messageText(request.text));

    for (int p = 1; p <= kPositions; ++p) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("BUTTON%1").arg(p));
        b->setAutoDefault(false);
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, p] {
            m_answer = m_results[p - 1];
            accept();
        });
        m_buttons << b;
        m_results << 0;
    }

    m_upDown = new QToolButton(this);
    m_upDown->setObjectName(QStringLiteral("UDSCROLL"));
    m_upDown->setToolTip(QStringLiteral("Up / Down scroll bar\nenabled (Alt U)"));
    m_upDown->setShortcut(QKeySequence(Qt::ALT | Qt::Key_U));
    m_leftRight = new QToolButton(this);
    m_leftRight->setObjectName(QStringLiteral("LRSCROLL"));
    m_leftRight->setToolTip(QStringLiteral("Left / Right scroll bar\nenabled (Alt R)"));
    m_leftRight->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    // Toggles that look like buttons: a raised face, pressed in while on.
    for (QToolButton* t : {m_upDown, m_leftRight}) {
        t->setCheckable(true);
        t->setAutoRaise(false);
        t->setFocusPolicy(Qt::NoFocus);
        t->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    const QIcon sign = messageIcon(request.icon);
    if (!sign.isNull()) {
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("ICON"));
        m_icon->setPixmap(sign.pixmap(kIconSide, kIconSide));
    }
    connect(m_upDown, &QToolButton::clicked, this, [this] {
        m_vScroll = !m_vScroll;
        applyScrollFlags();
    });
    connect(m_leftRight, &QToolButton::clicked, this, [this] {
        m_hScroll = !m_hScroll;
        applyScrollFlags();
    });

    const QList<MessageButtonSpec> buttonList = messageButtonSpecs(request.buttons);
    lay(buttonList);

    // The default button takes the focus and the Enter key.
    QPushButton* focus = m_shown.isEmpty() ? nullptr : m_shown.first();
    for (const MessageButtonSpec& s : buttonList) {
        if (request.defaultButton != 0 && s.result == request.defaultButton) {
            focus = m_buttons[s.position - 1];
            break;
        }
    }
    if (focus) {
        focus->setDefault(true);
        focus->setFocus();
    }

    // Centred on the screen unless the INI file keeps a place for the box;
    // its size is its text's.
    setUpWindow(this, {.place = kSection, .keepsSize = false, .near = parent, .escape = WindowSetup::Escape::Own});
}

QPushButton* MyMessage::button(int position) const
{
    return position >= 1 && position <= kPositions ? m_buttons[position - 1] : nullptr;
}

QList<QPushButton*> MyMessage::shownButtons() const
{
    return m_shown;
}

void MyMessage::lay(const QList<MessageButtonSpec>& buttonList)
{
    // Design values are dialog units: a quarter of the average character
    // width of the box's font across, an eighth of its height down.
    const QFontMetricsF windowMetrics(font());
    const double sx = windowMetrics.horizontalAdvance(
                          QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0 / 4.0;
    const double sy = windowMetrics.height() / 8.0;
    const MessageDesign design = MessageDesign().scaled(sx, sy);

    MessageMeasures m;
    for (const MessageButtonSpec& s : buttonList) {
        QPushButton* b = m_buttons[s.position - 1];
        b->setText(s.label);
        b->setIcon(buttonIcon(s.icon));
        m_results[s.position - 1] = s.result;
        m_shown << b;
        m.labelWidths << int(std::ceil(QFontMetricsF(b->font()).horizontalAdvance(drawnLabel(s.label))));
    }

    // The text control's frame and margins around its lines.
    const QFont textFont = m_text->font();
    const QFontMetricsF textMetrics(textFont);
    const double margin = m_text->document()->documentMargin();
    const int padding = int(std::ceil(2 * m_text->frameWidth() + 2 * margin)) + 2;
    QTextOption option = m_text->document()->defaultTextOption();
    option.setTabStopDistance(m_text->tabStopDistance());

    const QStringList lines = messageLines(m_text->toPlainText());
    double widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, lineWidth(line, textFont, option));
    m.widestLine = int(std::ceil(widest)) + padding;
    m.lineHeight = textMetrics.lineSpacing();
    m.textHeight = int(std::ceil(textMetrics.lineSpacing())) + padding;
    m.lineCount = [&](int textWidth) { return wrappedLines(lines, textFont, option, textWidth - padding); };

    m_layout = layoutMessage(design, m);
    if (m_icon) {
        // The sign stands left of the text: everything moves right by its
        // room, the buttons by half to stay centred.
        const int margin = m_layout.text.x();
        const int room = kIconSide + margin;
        m_layout.windowWidth += room;
        m_layout.text.translate(room, 0);
        m_layout.frame.translate(room, 0);
        for (QRect& b : m_layout.buttons)
            b.translate(room / 2, 0);
        m_layout.upDownToggle.translate(room, 0);
        m_layout.leftRightToggle.translate(room, 0);
        if (m_layout.text.height() < kIconSide) {
            const int grow = kIconSide - m_layout.text.height();
            m_layout.windowHeight += grow;
            m_layout.frame.adjust(0, 0, 0, grow);
            for (QRect& b : m_layout.buttons)
                b.translate(0, grow);
            m_layout.upDownToggle.translate(0, grow);
            m_layout.leftRightToggle.translate(0, grow);
        }
        m_icon->setGeometry(margin, m_layout.text.y(), kIconSide, kIconSide);
    }

    m_frame->setGeometry(m_layout.frame);
    m_text->setGeometry(m_layout.text);
    for (int k = 0; k < m_shown.size(); ++k) {
        m_shown[k]->setGeometry(m_layout.buttons[k]);
        m_shown[k]->show();
    }
    m_upDown->setGeometry(m_layout.upDownToggle);
    m_leftRight->setGeometry(m_layout.leftRightToggle);
    m_upDown->setVisible(!m_layout.oneLine);
    m_leftRight->setVisible(!m_layout.oneLine);
    if (m_layout.oneLine) {
        QTextOption centred = m_text->document()->defaultTextOption();
        centred.setAlignment(Qt::AlignHCenter);
        m_text->document()->setDefaultTextOption(centred);
    }
    m_vScroll = m_layout.verticalScroll;
    m_hScroll = false;
    applyScrollFlags();

    setMinimumSize(m_layout.windowWidth, m_layout.windowHeight);
    resize(m_layout.windowWidth, m_layout.windowHeight);
}

void MyMessage::applyScrollFlags()
{
    m_text->setVerticalScrollBarPolicy(m_vScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(m_hScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_text->setLineWrapMode(m_hScroll ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m_upDown->setChecked(m_vScroll);
    m_leftRight->setChecked(m_hScroll);
    m_upDown->setIcon(builtinIcon(m_vScroll ? QStringLiteral("~rndUD-16.ico") : QStringLiteral("~rndUDD-16.ico")));
    m_leftRight->setIcon(builtinIcon(m_hScroll ? QStringLiteral("~rndLR-16.ico") : QStringLiteral("~rndLRD-16.ico")));
}

void MyMessage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The text grows with the window; the buttons move down with the bottom
    // edge and stay centred; the toggles follow the bottom-right corner.
    const int dx = width() - m_layout.windowWidth;
    const int dy = height() - m_layout.windowHeight;
    m_frame->setGeometry(m_layout.frame.adjusted(0, 0, dx, dy));
    m_text->setGeometry(m_layout.text.adjusted(0, 0, dx, dy));
    for (int k = 0; k < m_shown.size(); ++k)
        m_shown[k]->setGeometry(m_layout.buttons[k].translated(dx / 2, dy));
    m_upDown->setGeometry(m_layout.upDownToggle.translated(dx, dy));
    m_leftRight->setGeometry(m_layout.leftRightToggle.translated(dx, dy));
}

namespace {

// The window whose parent w belongs to: the window that called w up.
QWidget* callerOf(QWidget* w) { return w->parentWidget() ? w->parentWidget()->window() : nullptr; }

// Whether w may own a box: shown, and not a box itself.
bool canOwnBox(const QWidget* w) { return w && w->isVisible() && !qobject_cast<const MyMessage*>(w); }

// The window that last had the keys, then its callers, nearest first: kept
// as a list, since the windows may be gone when a box comes.
QList<QPointer<QWidget>>& lastActiveChain()
{
    static QList<QPointer<QWidget>> chain;
    return chain;
}

void followTheActiveWindow()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* now) {
        if (!now)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == now) {
                QList<QPointer<QWidget>> chain;
                for (QWidget* p = w; p; p = callerOf(p))
                    chain << p;
                lastActiveChain() = chain;
                return;
            }
    });
}

} // namespace

QWidget* messageOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* p = QApplication::activeWindow(); p; p = callerOf(p))
        if (canOwnBox(p))
            return p;
    // No shown window has the keys: the window that had them has just closed
    // (a run's window closing before its end box, the window system not yet
    // having given the keys to its caller), and the nearest shown window of
    // its callers owns the box, never a window that happens to be open
    // beside them.
    for (const QPointer<QWidget>& w : lastActiveChain())
        if (canOwnBox(w))
            return w;
    // From the tray, with no window of the program shown before: a shown
    // window owns the box.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (canOwnBox(*it) && (*it)->isWindow() && !(*it)->windowFlags().testFlag(Qt::Popup))
            return *it;
    return nullptr;
}

int showMyMessage(const MessageRequest& request, QWidget* parent)
{
    // The code that asked waits here: its window stays until it has the answer.
    const NestedLoopScope waiting;
    QPointer<MyMessage> box = new MyMessage(request, parent);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->exec();
    const int answer = box ? box->answer() : messageCloseAnswer(request);
    delete box.data();
    return answer;
}

void installMyMessage()
{
    followTheActiveWindow();
    setMessageHook([](const MessageRequest& request) -> int {
        if (const std::optional<int> answer = answerFromMessageLog(request))
            return *answer;
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app)
            return standardMessageBox(request);
        const auto show = [&request] { return showMyMessage(request, messageOwner()); };
        if (QThread::currentThread() == app->thread())
            return show();
        // Windows live on the GUI thread: a worker waits there for the answer.
        int answer = messageCloseAnswer(request);
        QMetaObject::invokeMethod(app, [&answer, &show] { answer = show(); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}

} // namespace kn

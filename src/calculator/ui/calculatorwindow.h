#pragma once
// The calculator window (window type 4 "Calculator") on a context of its own:
// a formula of up to 5999 characters evaluated with "=", the result, two
// memories with their buttons, the date and money views of the result, and
// tokens picked in the token browse typed into the formula. Any number may
// be open, each with its own values.
//
//   kn::startCalculator(program, QStringLiteral("9"));   // the tray's entry
//   kn::wireCalculator(services, program);              // the main window's Calculator button
#include "calculator/calculator.h"
#include "calculator/ui/tokenwindows.h"
#include "core/registry/registry.h"
#include "core/registry/ui/registeredwidget.h"


#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kn {

class Program;

class CalculatorWindow final : public RegisteredWidget, public NotifyTarget {
    Q_OBJECT
public:
    CalculatorWindow(Context& ctx, int drawer);
    ~CalculatorWindow() override;

    Context& context() { return m_ctx; }
    CalculatorSession& session() { return *m_session; }
    int openingDrawer() const { return m_openingDrawer; }
    QWidget* control(const QString& name) const;
    QPlainTextEdit* formula() const { return m_formula; }

    // The buttons, for the keys and tests.
    void evaluate();
    void insertToken();
    // Types a token's text at the caret (the token browse's answer).
    void typeToken(const QString& buffer, int leftArrow);
    void refreshView();

    void notify(int code, int senderThread, int32_t parameter) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend CalculatorWindow* startCalculator(Program& program, const QString& drawer);
    void build();
    void open();
    void showValues();
    void memory2Action(const QString& message);

    std::unique_ptr<CalculatorSession> m_session;
    int m_openingDrawer = 9;
    bool m_browsing = false;

    QLineEdit* m_result = nullptr;
    QLineEdit* m_store = nullptr;
    QLineEdit* m_store2 = nullptr;
    QPlainTextEdit* m_formula = nullptr;
    QCheckBox* m_lrScroll = nullptr;
    QCheckBox* m_udScroll = nullptr;
    QCheckBox* m_fixedFont = nullptr;
    QCheckBox* m_noPrompts = nullptr;
};

// Win:Calculator: opens a calculator on a new context; `drawer` is the
// caller's drawer number as text ("9" from the tray; blank or 0 means 9).
CalculatorWindow* startCalculator(Program& program, const QString& drawer);

// Fills the main window's calculator entry point (its context number back)
// and lends the token windows the category lookup. Any services struct with
// `calculator` and `categoryLookup` members will do.
template <class Services>
void wireCalculator(Services& services, Program& program)
{
    services.calculator = [&program](const QString& drawer) {
        return startCalculator(program, drawer)->context().threadNumber();
    };
    calculatorServices().categoryLookup = services.categoryLookup;
}

} // namespace kn

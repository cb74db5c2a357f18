#include "TitleFit.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QWidget>

namespace vlt {
namespace {

// The icon, the three buttons and the margins of a title bar, each about a
// line of its font high with some padding, and the padding a window manager
// keeps around its title's label (openbox's is about one more such room).
constexpr int kTitleBarButtonRooms = 6;
constexpr int kButtonPadding = 6;
// A window manager's border, at its widest.
constexpr int kFrameBorder = 4;

QFontMetrics TitleFontMetrics()
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font);
}

int TitleBarHeight(const QFontMetrics& metrics)
{
    return metrics.height() + kButtonPadding;
}

void FitToTitle(QWidget* window)
{
    const int need = std::max(TitleBarWidth(window->windowTitle()), window->minimumSizeHint().width());
    if (window->minimumWidth() < need)
        window->setMinimumWidth(need);
}

class TitleWatch : public QObject {
public:
    explicit TitleWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A layout request: the contents may need more room than the
        // width the window was given for its title.
        if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::Show ||
            event->type() == QEvent::LayoutRequest)
            FitToTitle(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

int TitleBarWidth(const QString& title)
{
    const QFontMetrics metrics = TitleFontMetrics();
    return metrics.horizontalAdvance(title) + kTitleBarButtonRooms * TitleBarHeight(metrics);
}

QMargins FrameEstimate()
{
    return QMargins(kFrameBorder, TitleBarHeight(TitleFontMetrics()) + kFrameBorder, kFrameBorder, kFrameBorder);
}

void KeepTitleShown(QWidget* window)
{
    if (!window)
        return;
    new TitleWatch(window);
    FitToTitle(window);
}

} // namespace vlt

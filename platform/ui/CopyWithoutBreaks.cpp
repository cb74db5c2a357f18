#include "CopyWithoutBreaks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace vlt {
namespace {

// The label's selection as its own copy writes it: lines end in a line
// break (the selection holds paragraph separators).
QString CopiedSelection(const QLabel& label)
{
    return label.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QString WithoutBreaks(QString text)
{
    return text.remove(QChar(kBoxTextBreak));
}

// Right after the label took a mouse release: when it made a selection
// with marks, it has just handed it to the selection clipboard as it is.
void CleanSelectionOf(const QLabel& label)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !label.hasSelectedText() ||
        !label.selectedText().contains(QChar(kBoxTextBreak)))
        return;
    const QString selection = CopiedSelection(label);
    if (clipboard->text(QClipboard::Selection) == selection)
        clipboard->setText(WithoutBreaks(selection), QClipboard::Selection);
}

} // namespace

CopyWithoutBreaks::CopyWithoutBreaks(QMessageBox& box) : QObject(&box)
{
    for (QLabel* label : box.findChildren<QLabel*>())
        label->installEventFilter(this);
}

bool CopyWithoutBreaks::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) || !label->hasSelectedText())
            return false;
        QGuiApplication::clipboard()->setText(WithoutBreaks(CopiedSelection(*label)));
        return true;
    case QEvent::MouseButtonRelease: {
        // The label takes the release here, so that its copy is cleaned
        // right after it.
        QPointer<QLabel> alive(label);
        static_cast<QObject*>(label)->event(event);
        if (alive)
            CleanSelectionOf(*label);
        return true;
    }
    default:
        return false;
    }
}

} // namespace vlt

#pragma once
// Text copied from a message box (a path, to paste elsewhere) reads as it
// was given, without the marks the box adds so that long runs can wrap.
#include <QObject>

class QMessageBox;

namespace vlt {

// Where a long run of a box's text may wrap: a zero-width space, which
// shows nothing.
inline constexpr wchar_t kBoxTextBreak = L'\u200B';

// Each way the box's labels copy (Ctrl+C, the mouse selection) leaves the
// copy without the marks; what anything else puts on the clipboard, in this
// program or another, is left as it is. Owned by its box; used on the
// user-interface thread only.
class CopyWithoutBreaks : public QObject {
public:
    explicit CopyWithoutBreaks(QMessageBox& box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vlt

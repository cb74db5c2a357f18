#include "CSettingSlider.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>

#include "CNumericInputDlg.h"
#include "CSettingFormView.h"
#include "FormApply.h"

CSettingSlider::CSettingSlider(CSettingFormView& form, QSlider* slider, QAbstractButton* browse, const Spec& spec)
    : QObject(slider), m_form(form), m_slider(slider), m_spec(spec)
{
    connect(slider, &QSlider::sliderMoved, this, &CSettingSlider::OnTracking);
    slider->installEventFilter(this);
    if (browse)
        connect(browse, &QAbstractButton::clicked, this, &CSettingSlider::OnBrowse);
}

void CSettingSlider::Refresh()
{
    m_slider->setValue(m_spec.get(m_form.GetDeviceHandle(), 1));
}

// The keys with which a slider moves; any other key (Tab into it, a
// modifier) has scrolled nothing.
bool CSettingSlider::IsScrollKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

// The buttons with which the style lets the slider be dragged, paged or set.
bool CSettingSlider::MovesWith(Qt::MouseButton button) const
{
    const QStyle* style = m_slider->style();
    const int buttons = style->styleHint(QStyle::SH_Slider_AbsoluteSetButtons, nullptr, m_slider)
                      | style->styleHint(QStyle::SH_Slider_PageSetButtons, nullptr, m_slider);
    return (buttons & button) != 0;
}

bool CSettingSlider::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_slider)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (MovesWith(static_cast<QMouseEvent*>(event)->button()))
            QMetaObject::invokeMethod(this, &CSettingSlider::OnEndScroll, Qt::QueuedConnection);
        break;
    case QEvent::Wheel:
        // After the slider has taken the event.
        QMetaObject::invokeMethod(this, &CSettingSlider::OnEndScroll, Qt::QueuedConnection);
        break;
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && IsScrollKey(key->key()))
            QMetaObject::invokeMethod(this, &CSettingSlider::OnEndScroll, Qt::QueuedConnection);
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void CSettingSlider::OnTracking(int position)
{
    m_form.ShowStatus(formapply::SliderTrackingText(m_spec.words, uint32_t(position)));
}

void CSettingSlider::OnEndScroll()
{
    const int position = m_slider->value();
    const TQ8_HANDLE device = m_form.GetDeviceHandle();
    const int32_t result = m_spec.set(device, position);
    if (result != 0 && m_spec.resetOnFailure) {
        // Back to the board's value before the box tells why.
        CSettingFormView::RefreshScope refreshing(m_form);
        Refresh();
    }
    if (!m_form.CheckResult(result, formapply::SliderFailurePrefix(m_spec.words).c_str()))
        return;
    m_form.ShowStatus(formapply::SliderUpdatedText(m_spec.words, uint32_t(position)));
    m_form.SetModified();
}

void CSettingSlider::OnBrowse()
{
    const auto maximum = uint32_t(m_slider->maximum());
    CNumericInputDlg dlg(&m_form, uint32_t(m_slider->value()), m_spec.inputLabel, formapply::RangeText(maximum),
                         m_spec.inputCaption);
    dlg.SetRange(0, maximum);
    dlg.SetDefault(m_spec.inputDefault);
    if (dlg.exec() != QDialog::Accepted || dlg.GetValue() == uint32_t(m_slider->value()))
        return;
    m_slider->setValue(int(dlg.GetValue()));
    QMetaObject::invokeMethod(this, &CSettingSlider::OnEndScroll, Qt::QueuedConnection);
}

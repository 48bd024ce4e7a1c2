// A one-line label that shows as much of its text as fits, the middle left
// out ("101CANON_WED…CARD_A"), so that one long word never widens the
// layout it sits in. Where the text does not fit, its tip shows it whole.
#pragma once

#include <QLabel>

namespace velmora::desktop {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool fits() const;
};

}  // namespace velmora::desktop

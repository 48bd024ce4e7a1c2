// A row of two parts, a leading one and a trailing one on the right, that
// puts the trailing part under the leading one whenever both do not fit
// side by side: a narrow window keeps every control whole instead of
// cutting off the ones on the right.
#pragma once

#include <QFrame>

class QBoxLayout;

namespace velmora::desktop {

class WrapRow : public QFrame {
public:
    WrapRow(QWidget* lead, QWidget* trail, int spacing, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void refit();

    QWidget* lead_;
    QWidget* trail_;
    QBoxLayout* row_;
};

}  // namespace velmora::desktop

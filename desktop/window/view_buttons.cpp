#include "window/view_buttons.h"

#include <QGridLayout>
#include <QPushButton>

#include "look/controls.h"
#include "look/engine_words.h"
#include "look/fonts.h"
#include "look/qt_text.h"

namespace velmora::desktop {

namespace {

// The width navigation buttons keep: the stock button width, since the
// navigation column does not stretch.
constexpr int NAV_BUTTON_WIDTH = 140;

}  // namespace

ViewButtons::ViewButtons(Kind kind, QWidget* parent) : QFrame(parent), kind_(kind) {
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    if (kind_ == Kind::Navigation) {
        setObjectName("nav_frame");
        grid->setContentsMargins(0, 2, 0, 2);
        grid->setVerticalSpacing(4);
    } else {
        setObjectName("stats_frame");
        // Each count button has 8 px of space on its right.
        grid->setContentsMargins(0, 0, 8, 0);
        grid->setHorizontalSpacing(8);
    }
    rebuild();
}

void ViewButtons::set_current(const QString& view_key) {
    current_ = view_key;
    rebuild();
}

void ViewButtons::reload() {
    counts_ = views::load_counts();
    rebuild();
}

std::int64_t ViewButtons::count_of(const QString& view_key) const { return counts_.of(utf8(view_key)); }

void ViewButtons::rebuild() {
    // The old buttons go now and are destroyed once the event that may have
    // come from one of them is over. Their names go to their successors at once.
    for (QPushButton* b : buttons_) {
        b->hide();
        b->setObjectName(QString());
        b->deleteLater();
    }
    buttons_.clear();
    const bool counts = kind_ == Kind::Counts;
    const char* role = counts ? "count" : "nav";
    auto* grid = static_cast<QGridLayout*>(layout());
    for (std::size_t n = 0; n < views::VIEWS.size(); ++n) {
        const QString key = qs(views::VIEWS[n].key);
        QString text = view_word(views::VIEWS[n]);
        if (counts) text += QLatin1Char('\n') + QString::number(counts_.values[n]);
        QPushButton* b =
            make_button(text, counts ? ui_font(13, "bold") : ui_font(13), counts ? 66 : 36, role);
        b->setObjectName(QString::fromLatin1(role) + QLatin1Char('_') + key);
        b->setProperty("current", key == current_);
        connect(b, &QPushButton::clicked, this, [this, key] { Q_EMIT chosen(key); });
        const int i = static_cast<int>(n);
        if (counts) {
            grid->addWidget(b, 0, i);
            grid->setColumnStretch(i, 1);
        } else {
            b->setFixedWidth(NAV_BUTTON_WIDTH);
            grid->addWidget(b, i, 0, Qt::AlignLeft);
        }
        buttons_.push_back(b);
    }
}

}  // namespace velmora::desktop

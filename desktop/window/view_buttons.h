// One button per view: the navigation column of the sidebar, or the counts
// strip over the grid, which shows how many photos each view lists and
// reads them again whenever the catalogue changes. A click chooses a view.
#pragma once

#include <QFrame>
#include <QString>
#include <cstdint>
#include <vector>

#include "library/views.h"

class QPushButton;

namespace velmora::desktop {

class ViewButtons : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Navigation, Counts };
    explicit ViewButtons(Kind kind, QWidget* parent = nullptr);

    // Marks `view_key` as the view shown.
    void set_current(const QString& view_key);
    // Reads the counts afresh (the counts strip; the navigation has none).
    // A failing read leaves the buttons on screen as they were.
    void reload();
    // Photos a view listed at the last reload, before any search or filter;
    // "all" is every photo in the catalogue.
    std::int64_t count_of(const QString& view_key) const;

Q_SIGNALS:
    void chosen(const QString& view_key);

private:
    void rebuild();

    Kind kind_;
    QString current_ = QStringLiteral("all");
    views::ViewCounts counts_;
    std::vector<QPushButton*> buttons_;  // in VIEWS order
};

}  // namespace velmora::desktop

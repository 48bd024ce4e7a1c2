// The choices over the grid that arrange a listing: its order, the least
// stars, and the photos kept by their faces, their focus and their colour
// label. Each choice
// is remembered as soon as it changes.
#pragma once

#include <QSettings>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "library/views.h"

class QComboBox;

namespace velmora::desktop {

class ListingFilters : public QWidget {
    Q_OBJECT
public:
    explicit ListingFilters(QWidget* parent = nullptr);

    views::Arrangement arrangement() const;
    // The words of the choices that keep photos out of a listing (the order
    // keeps every photo), as shown.
    QStringList narrowing() const;
    // Every choice that keeps photos out back to "all of them".
    void clear_narrowing();

    void save(QSettings& settings) const;
    void restore(const QSettings& settings);

Q_SIGNALS:
    void changed();

private:
    struct Choice {
        QComboBox* box;
        const char* setting;
        bool narrows;
    };
    QComboBox* add(const char* name, const char* setting, bool narrows);
    // A choice changed: remembered at once, then announced.
    void chosen_anew();

    std::vector<Choice> choices_;  // in the row's order
    QComboBox* sort_ = nullptr;
    QComboBox* min_stars_ = nullptr;
    QComboBox* faces_ = nullptr;
    QComboBox* focus_ = nullptr;
    QComboBox* labels_ = nullptr;
};

}  // namespace velmora::desktop

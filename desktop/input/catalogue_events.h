// Says that the window wrote to the catalogue: a hand change, its undo or
// redo, forgetting them, a finished scan. What shows catalogue rows
// connects to changed() and reads them again, so a writer need not know
// who shows what.
#pragma once

#include <QObject>

namespace velmora::desktop {

class CatalogueEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Called by the writer once its write has landed.
    void announce() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

}  // namespace velmora::desktop

#pragma once

#include "operations/gamefile.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>

namespace velmora {

// Tells when another program changes, removes or brings back a file or its folder.
// On a thread of its own: a watch looks at the path, which a dead drive never answers.
class DiskWatch : public QObject {
    Q_OBJECT

public:
    explicit DiskWatch(QObject *parent = nullptr);
    ~DiskWatch() override;

    // These files and the nearest folder of each that is there, in place of the last;
    // one that differs from seen (a look's, by absolute path), or new and not in it, changed.
    void watch(const QStringList &files, const QHash<QString, FileState> &seen = {});

signals:
    // Something watched changed, or differs from what the look saw; many
    // changes at once may come as many.
    void changed();

private:
    void post();

    struct Wanted;
    class Relay;
    // On the watching thread, with the watcher; deleted there.
    Relay *relay = nullptr;
    std::shared_ptr<Wanted> wanted;
};

} // namespace velmora

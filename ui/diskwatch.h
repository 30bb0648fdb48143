#pragma once

#include "operations/gamefile.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>

namespace velmora {

// Tells when another program changes, removes or brings back a file, or
// changes its folder. The watching runs on a thread of its own: to watch a
// path is to look at it first, and on a drive that does not answer that
// look never ends, which must not hold up the window.
class DiskWatch : public QObject {
    Q_OBJECT

public:
    explicit DiskWatch(QObject *parent = nullptr);
    ~DiskWatch() override;

    // Watches these files, and the folder of each (or, where that is gone,
    // the nearest folder above it that is there), in place of what it
    // watched before. Returns at once. seen: files as a look saw them, by
    // absolute path; one that differs now, or a new one not in it, changed.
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

// The lock that keeps other Velmoras out of a folder, the same on every
// system; each system's calls are in safefile_posix.cpp and safefile_win.cpp.
#include "write/safefile.h"

#include "write/safefile_system.h"

#include <QThread>
#include <utility>

namespace velmora {

namespace {

// The lock's file, one per folder, in the folder itself: every Velmora on a
// file finds the same one, whatever its temporary folder and its system.
const QLatin1String LockName(".velmora-lock");
constexpr std::chrono::milliseconds RetryEvery{20};

// Held also where the locked file is no longer the one the name gives (its last holder removed
// it meanwhile): that lock keeps out nobody.
system::Locking takeOnce(const QString &path, system::Handle &handle, WriteResult &why,
                         const ReplaceHooks &hooks)
{
    using system::Locking;
    const Locking opened = system::openLock(path, handle, why);
    if (opened != Locking::Taken)
        return opened;
    if (hooks.lockOpened)
        hooks.lockOpened();
    const Locking locked = system::lockFirstByte(handle, why);
    if (locked == Locking::Refused &&
        (why.failure == WriteFailure::Other || why.failure == WriteFailure::NotSupported))
        why = {WriteFailure::NoLock}; // a drive without locks has no reason of its own
    if (locked != Locking::Taken) {
        system::close(std::exchange(handle, system::NoHandle));
        return locked;
    }
    system::FileId mine, named;
    const WriteResult ours = system::idOf(handle, mine);
    const WriteResult theirs = ours.succeeded() ? system::idAt(path, named) : ours;
    if (theirs.succeeded() && mine == named)
        return Locking::Taken;
    system::close(std::exchange(handle, system::NoHandle));
    if (system::driveFails(theirs)) {
        why = theirs;
        return Locking::Refused;
    }
    return Locking::Held;
}

} // namespace

// An exclusive lock on the first byte: fcntl (the open file's, where there is one) on POSIX,
// LockFileEx on Windows, which Wine makes an fcntl lock, so the two exclude each other.
struct FolderLock::Held {
    QString path;
    system::Handle handle = system::NoHandle;
    ~Held()
    {
        // Removed while still held, so that nobody locks it after this: the
        // next one makes a new file.
        if (handle != system::NoHandle)
            system::removeAndClose(path, handle);
    }
};

FolderLock::FolderLock() = default;
FolderLock::FolderLock(FolderLock &&) noexcept = default;
FolderLock &FolderLock::operator=(FolderLock &&) noexcept = default;
FolderLock::~FolderLock() = default;

Expected<FolderLock, Unheld> FolderLock::take(const QString &folder, std::chrono::milliseconds wait,
                                              const ReplaceHooks &hooks)
{
    using Kind = Unheld::Kind;
    auto held = std::make_unique<Held>();
    held->path = folder + QLatin1Char('/') + LockName;
    // A folder there is no lock of anyone's, and no wait ends it.
    if (system::lookAt(held->path).kind == system::Kind::Folder)
        return Unheld{Kind::Refused, {WriteFailure::LockIsFolder}};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        WriteResult why;
        switch (takeOnce(held->path, held->handle, why, hooks)) {
        case system::Locking::Taken: {
            FolderLock lock;
            lock.held = std::move(held);
            return lock;
        }
        case system::Locking::Refused:
            if (system::lookAt(held->path).kind == system::Kind::Folder)
                why = {WriteFailure::LockIsFolder};
            return Unheld{Kind::Refused, why};
        case system::Locking::Held:
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Unheld{Kind::Busy, {}};
        QThread::msleep(ulong(RetryEvery.count()));
    }
}

} // namespace velmora

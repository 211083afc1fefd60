/*
 * Wraps page allocation and disk flushing for the store: aligned operator new on Windows, an
 * anonymous mmap elsewhere, with move-only ownership that hands the pages back exactly once.
 */
#include "store/StorePlatform.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <new>
#include <utility>

namespace prx::store {

SystemPages::SystemPages(size_t bytes) : bytes_(bytes) {
    // Zero bytes allocates nothing: Data stays null and Release does nothing.
    if (bytes == 0) return;
#if defined(Q_OS_WIN)
    data_ = ::operator new (bytes, std::align_val_t{4096});
#else
    data_ = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not null.
    if (data_ == MAP_FAILED) {
        data_ = nullptr;
        throw std::bad_alloc();
    }
#endif
}

SystemPages::~SystemPages() {
    Release();
}

SystemPages::SystemPages(SystemPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

SystemPages& SystemPages::operator=(SystemPages&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void SystemPages::Release() {
    if (data_ == nullptr) return;
#if defined(Q_OS_WIN)
    ::operator delete (data_, std::align_val_t{4096});
#else
    // munmap needs the mapped length, which is why bytes_ is kept.
    munmap(data_, bytes_);
#endif
    data_ = nullptr;
    bytes_ = 0;
}

bool FlushToDisk(QFile& file) {
    // Qt's buffer goes to the system first; then the system cache is forced to disk, and a failure
    // of either step gives false.
    if (!file.flush()) return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return fdatasync(file.handle()) == 0;
#endif
}

} // namespace prx::store

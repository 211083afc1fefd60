#pragma once
// The few operating-system calls the store needs, kept in one place so the rest builds on
// any platform.

#include <QFile>
#include <QString>

#include <cstddef>

namespace prx::store {

// Memory taken straight from the system and handed back to it when freed, for the large
// buffers that live only while an order loads: the C library's heap would keep their
// pages for later and a loaded test would hold them as spare. Throws std::bad_alloc.
class SystemPages {
public:
    SystemPages() = default;
    explicit SystemPages(size_t bytes);
    ~SystemPages();
    SystemPages(SystemPages&& other) noexcept;
    SystemPages& operator=(SystemPages&& other) noexcept;
    SystemPages(const SystemPages&) = delete;
    SystemPages& operator=(const SystemPages&) = delete;

    void* Data() const { return data_; } // page-aligned
    size_t Size() const { return bytes_; }

private:
    void Release();

    void* data_ = nullptr;
    size_t bytes_ = 0;
};

// Forces what was written to `file` onto the disk (not just into the page cache).
bool FlushToDisk(QFile& file);

} // namespace prx::store

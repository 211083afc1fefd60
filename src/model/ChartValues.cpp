/*
 * A growable array of doubles. It keeps small lists on the heap and, on Linux, lists of 64 KiB or
 * more in anonymous page mappings that mremap can grow without copying. How a block was obtained
 * is never stored: capacity_ times eight bytes is the block size, and InOwnPages of that size
 * tells Release and Reallocate whether to use free or munmap. So capacity_ must always equal the
 * allocated bytes divided by eight. Growth doubles from 4, and copies allocate exactly the source
 * size.
 */
#include "model/ChartValues.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace prx::model {

namespace {

#ifdef __linux__
// Lists from this size on get pages of their own. Below it the page rounding would waste
// more than a few per cent, and copying on growth costs nothing worth saving.
constexpr size_t kOwnPagesFrom = 64 * 1024;

size_t PageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}
#else
// Elsewhere every list lives on the heap.
constexpr size_t kOwnPagesFrom = std::numeric_limits<size_t>::max();
#endif

[[maybe_unused]] bool InOwnPages(size_t bytes) {
    return bytes >= kOwnPagesFrom;
}

// The bytes a list of `capacity` values takes: whole pages once they are its own.
size_t BytesFor(size_t capacity) {
    // Rejects capacities whose byte count would exceed half the address range, throwing bad_alloc
    // as operator new would.
    if (capacity > std::numeric_limits<size_t>::max() / 2 / sizeof(double)) throw std::bad_alloc();
    size_t bytes = capacity * sizeof(double);
#ifdef __linux__
    // Rounded up to whole pages: 8193 values need 65544 bytes, which become 69632 with 4096-byte
    // pages, so the capacity grows to 8704.
    if (InOwnPages(bytes)) bytes = (bytes + PageSize() - 1) / PageSize() * PageSize();
#endif
    return bytes;
}

} // namespace

ChartValues::ChartValues(std::initializer_list<double> values) {
    if (values.size() == 0) return;
    Reallocate(values.size());
    std::memcpy(data_, values.begin(), values.size() * sizeof(double));
    size_ = values.size();
}

ChartValues::ChartValues(const ChartValues& other) {
    if (other.size_ == 0) return;
    Reallocate(other.size_);
    std::memcpy(data_, other.data_, other.size_ * sizeof(double));
    size_ = other.size_;
}

ChartValues::ChartValues(ChartValues&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ChartValues& ChartValues::operator=(const ChartValues& other) {
    if (this != &other) {
        ChartValues copy(other);
        // Copying first and then swapping means a failed allocation leaves this list untouched.
        swap(copy);
    }
    return *this;
}

ChartValues& ChartValues::operator=(ChartValues&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

ChartValues::~ChartValues() {
    Release();
}

void ChartValues::reserve(size_t n) {
    if (n > capacity_) Reallocate(n);
}

void ChartValues::resize(size_t n) {
    reserve(n);
    // New elements are zeroed; shrinking only lowers size_ and keeps the capacity.
    if (n > size_) std::fill(data_ + size_, data_ + n, 0.0);
    size_ = n;
}

void ChartValues::shrink_to_fit() {
    if (size_ == 0) {
        Release();
    } else if (BytesFor(size_) < capacity_ * sizeof(double)) {
        Reallocate(size_);
    }
}

void ChartValues::swap(ChartValues& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}

bool operator==(const ChartValues& a, const ChartValues& b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void ChartValues::Grow() {
    Reallocate(capacity_ == 0 ? 4 : capacity_ * 2);
}

void ChartValues::Reallocate(size_t capacity) {
    const size_t old_bytes = capacity_ * sizeof(double);
    const size_t bytes = BytesFor(capacity);
    void* moved = nullptr;
#ifdef __linux__
    if (InOwnPages(bytes)) {
        if (data_ != nullptr && InOwnPages(old_bytes)) {
            // Page block to page block: the kernel may move the pages, and their contents go with
            // them.
            moved = mremap(data_, old_bytes, bytes, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED) throw std::bad_alloc();
        } else {
            // Heap block, or none, to pages: map fresh pages, copy the used values across, then
            // free the heap block.
            moved =
                mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (moved == MAP_FAILED) throw std::bad_alloc();
            if (size_ > 0) std::memcpy(moved, data_, size_ * sizeof(double));
            std::free(data_);
        }
    } else if (data_ != nullptr && InOwnPages(old_bytes)) {
        // Leaving own pages for the heap: copy the values into a fresh heap block, then unmap the
        // old pages.
        moved = std::malloc(bytes);
        if (moved == nullptr) throw std::bad_alloc();
        std::memcpy(moved, data_, size_ * sizeof(double));
        munmap(data_, old_bytes);
    } else
#endif
    {
        // Heap to heap, or a first allocation, where realloc with a null pointer behaves as
        // malloc.
        moved = std::realloc(data_, bytes);
        if (moved == nullptr) throw std::bad_alloc();
    }
    data_ = static_cast<double*>(moved);
    // Derived from the bytes, so page rounding shows up as extra capacity.
    capacity_ = bytes / sizeof(double);
}

void ChartValues::Release() noexcept {
    if (data_ == nullptr) return;
#ifdef __linux__
    if (InOwnPages(capacity_ * sizeof(double))) {
        munmap(data_, capacity_ * sizeof(double));
    } else
#endif
    {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

} // namespace prx::model

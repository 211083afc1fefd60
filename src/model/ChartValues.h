#pragma once
// One value list of the trend charts: a contiguous array of double, used like
// std::vector<double>. A long test holds lists of millions of values that grow one record
// at a time, and loading an order fills them in one go. A list beyond a few pages therefore
// lives in pages of its own that the system enlarges and shrinks in place, moving page
// mappings instead of copying the values: a list that doubles never copies its values, a
// load writes each value once into memory that is touched once, and trimming the spare
// room after a load costs no copy either. Short lists stay on the ordinary heap.

#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace prx::model {

class ChartValues {
public:
    using value_type = double;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = double&;
    using const_reference = const double&;
    using pointer = double*;
    using const_pointer = const double*;
    using iterator = double*;
    using const_iterator = const double*;

    ChartValues() noexcept = default;
    ChartValues(std::initializer_list<double> values);
    template <std::input_iterator It>
    ChartValues(It first, It last) {
        for (; first != last; ++first)
            push_back(*first);
    }
    ChartValues(const ChartValues& other);
    ChartValues(ChartValues&& other) noexcept;
    ChartValues& operator=(const ChartValues& other);
    ChartValues& operator=(ChartValues&& other) noexcept;
    ~ChartValues();

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_t capacity() const noexcept { return capacity_; }
    double* data() noexcept { return data_; }
    const double* data() const noexcept { return data_; }

    double& operator[](size_t i) noexcept { return data_[i]; }
    double operator[](size_t i) const noexcept { return data_[i]; }
    double& front() noexcept { return data_[0]; }
    double front() const noexcept { return data_[0]; }
    double& back() noexcept { return data_[size_ - 1]; }
    double back() const noexcept { return data_[size_ - 1]; }

    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const_iterator cbegin() const noexcept { return data_; }
    const_iterator cend() const noexcept { return data_ + size_; }

    void push_back(double value) {
        if (size_ == capacity_) Grow();
        data_[size_++] = value;
    }
    // Room for `n` values at least (never less than it holds). Throws std::bad_alloc.
    void reserve(size_t n);
    // `n` values; new ones are 0.
    void resize(size_t n);
    // Gives back the spare room (of a list in its own pages, down to the page).
    void shrink_to_fit();
    void clear() noexcept { size_ = 0; }
    void swap(ChartValues& other) noexcept;

    friend bool operator==(const ChartValues& a, const ChartValues& b) noexcept;

private:
    void Grow();
    void Reallocate(size_t capacity);
    void Release() noexcept;

    double* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace prx::model

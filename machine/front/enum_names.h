// Names for the values of the enums that the page's scripts share with the machine, so
// that a script says "start" and never a number copied by hand: each enum keeps its table
// of names beside it, checked here to list every value once and in order, and the build
// writes the tables out as the page's script (machine/pagegen/make_page_names.cpp).
#pragma once
#include <cstddef>
#include <string_view>

namespace machine::front {

template <class E> struct Named {
    const char* name;
    E value;
};

// Every value from 0 up, each once, in the enum's own order.
template <class E, size_t N> constexpr bool names_in_order(const Named<E> (&names)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (size_t(names[i].value) != i) return false;
    return true;
}

// The value of a name (`fallback` when there is none such).
template <class E, size_t N>
constexpr E value_named(const Named<E> (&names)[N], std::string_view name, E fallback) {
    for (const Named<E>& n : names)
        if (name == n.name) return n.value;
    return fallback;
}

template <class E, size_t N> constexpr const char* name_of(const Named<E> (&names)[N], E value) {
    size_t i = size_t(value);
    return i < N ? names[i].name : "";
}

} // namespace machine::front

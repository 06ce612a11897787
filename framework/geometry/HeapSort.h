#ifndef HEAPSORT_H
#define HEAPSORT_H

#include <utility>

// Sifts a[p] down the max-heap a[0..n-1]; of two children the right one wins only when it is
// strictly larger.
template <class T>
void HeapSiftDown(T* a, int p, int n)
{
    for (;;) {
        int child = 2 * p + 1;
        if (child >= n)
            return;
        if (child + 1 < n && a[child + 1] > a[child])
            ++child;
        if (!(a[p] < a[child]))
            return;
        std::swap(a[p], a[child]);
        p = child;
    }
}

// a[0..n-1] in ascending order, in place: a max-heap whose top goes to the end in turn.
template <class T>
void HeapSort(T* a, int n)
{
    if (n < 2)
        return;
    for (int p = n / 2 - 1; p >= 0; --p)
        HeapSiftDown(a, p, n);
    for (int last = n - 1; last > 0; --last) {
        std::swap(a[0], a[last]);
        HeapSiftDown(a, 0, last);
    }
}

#endif

// Clusters of peaks: two peaks overlap when their inclusive bounds share a
// point on every axis, and a cluster is a set of peaks joined by chains of
// overlaps.
#include <algorithm>
#include <vector>

#include "roi/pkroi.h"

namespace vl {

int pkOverlap(const PeakRecord *a, const PeakRecord *b, int dimCount) {
    for (int k = 0; k < dimCount; ++k)
        if (a->upper[k] < b->lower[k] || b->upper[k] < a->lower[k]) return 0;
    return 1;
}

// The flood fill from the seed: every record that overlaps the current seed
// joins its cluster and seeds in turn, depth first, and takes as member
// count the running number when its own fill ends. Records that carry the
// seed's number before the fill are passed over. An explicit stack of
// (seed, next record) frames keeps large clusters off the call stack.
int pkFindOverlap(PeakRecord *seed, PeakRecord *list, int count, int dimCount, int n) {
    struct Frame {
        PeakRecord *seed;
        int next;
    };
    std::vector<Frame> stack{{seed, 0}};
    const int id = seed->clusterId;
    while (!stack.empty()) {
        Frame &top = stack.back();
        bool descended = false;
        while (top.next < count) {
            PeakRecord *p = list + top.next++;
            if (p->clusterId == id || !pkOverlap(p, top.seed, dimCount)) continue;
            p->clusterId = id;
            ++n;
            stack.push_back({p, 0});
            descended = true;
            break;
        }
        if (descended) continue;
        stack.pop_back();
        if (!stack.empty()) list[stack.back().next - 1].memberCount = n;
    }
    return n;
}

int pkCluster(PeakRecord *list, int count, int dimCount) {
    int counter = 0;
    for (int p = 0; p < count; ++p) {
        if (list[p].clusterId != 0) continue;
        list[p].clusterId = ++counter;
        list[p].memberCount = pkFindOverlap(list + p, list, count, dimCount, 1);
    }
    return 0;
}

int pkUpdateClust(PeakRecord *list, int count) {
    if (count < 1) return 0;
    int largest = 0;
    for (int p = 0; p < count; ++p) largest = std::max(largest, list[p].clusterId);
    for (int p = 0; p < count; ++p) {
        if (list[p].clusterId < 1) list[p].clusterId = ++largest;
        list[p].memberCount = 0;
        list[p].clusterNext = nullptr;
    }
    for (int p = 0; p < count; ++p) {
        if (list[p].memberCount != 0) continue;
        PeakRecord *tail = list + p;
        int length = 1;
        for (int q = p + 1; q < count; ++q) {
            if (list[q].clusterId != list[p].clusterId) continue;
            tail->clusterNext = list + q;
            tail = list + q;
            ++length;
        }
        for (PeakRecord *r = list + p; r; r = r->clusterNext) r->memberCount = length;
    }
    // Each chain is renumbered once, from its first member in list order.
    std::vector<bool> renumbered(count, false);
    int next = 0;
    for (int p = 0; p < count; ++p) {
        if (renumbered[p]) continue;
        ++next;
        for (PeakRecord *r = list + p; r; r = r->clusterNext) {
            r->clusterId = next;
            renumbered[r - list] = true;
        }
    }
    return 0;
}

}  // namespace vl

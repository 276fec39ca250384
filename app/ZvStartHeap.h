#pragma once

// The memory the program fills while it builds its first window comes in
// 2 MB pages where the kernel offers them (transparent huge pages on request):
// on a virtual machine each first touch of a 4 KB page is a trip through the
// hypervisor, and the first window's pictures, widgets and settings take
// thousands of them. zvStartHeapBegin() goes before the first window is made,
// zvStartHeapEnd() once it has painted; the heap then grows in ordinary steps
// again. Nothing is done when malloc is tuned from the environment or the
// kernel offers no huge pages.
void zvStartHeapBegin();
void zvStartHeapEnd();

#pragma once
// Hands the memory the C library's allocator holds free back to the system
// once a minute. A busy moment on some thread (more blocks and frames in
// flight while the machine is loaded, a decoder opened and closed) leaves
// free blocks in that thread's pool, which the allocator keeps for later
// and never returns by itself while anything above them is in use; a
// program that runs for hours would carry the high-water mark of its
// busiest minute.
//
// GUI thread, with an application; once per application (later calls do
// nothing). The timer goes with the application.
void ReturnFreeMemoryEveryMinute();

// Makes every thread allocate from the one main pool. The allocator gives a
// thread that meets a busy lock a pool of its own, and never hands back the
// free memory at the top of such a pool (a trim gives back only free pages
// between blocks there): what a decoder thread freed when the clip or the
// camera stopped stayed resident, a little more with every switch of the
// source. The main pool is trimmed whole. Call first thing, before other
// threads start.
void AllocateFromOnePool();

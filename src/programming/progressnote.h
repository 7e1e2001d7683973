#pragma once

// What the programming is doing, for a front end to say in its own words: reading
// the parameters or the operator list, writing, a write that left `count` items
// unconfirmed, a read the module stopped answering half-way, or nothing.
enum class ProgressNote {
    None,
    ReadingParameters,
    ReadingOperators,
    Writing,
    WriteIncomplete,
    ReadIncomplete
};

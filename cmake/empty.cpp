// A source for targets that exist only to hold a precompiled header.

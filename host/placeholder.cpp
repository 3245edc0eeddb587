// Defines one global integer, set to zero, and nothing else.
int qvHostPlaceholder = 0;

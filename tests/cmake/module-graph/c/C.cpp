// Nobody includes this module.
int C() { return 2; }

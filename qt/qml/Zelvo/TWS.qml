// True wind speed, and every speed chosen by override: the same drawing as AWS.
AWS {
}

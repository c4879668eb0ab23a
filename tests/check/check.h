// The checks of what the annotator writes, each a command of heap_check.
#ifndef TESTS_CHECK_H
#define TESTS_CHECK_H

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

// Each returns the exit status: 0 when the check passes, 1 when it fails,
// having said why on standard error, 2 on a usage it cannot take.
int checkAnnotations(const Arguments &arguments);
int checkFreed(const Arguments &arguments);
int checkNames(const Arguments &arguments);
int checkOrigins(const Arguments &arguments);
int checkPicture(const Arguments &arguments);
int checkReadme(const Arguments &arguments);
int checkTraced(const Arguments &arguments);

#endif

#include "reports/xbt_report.h"

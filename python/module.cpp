// The extension module xbt._xbt: every binding file adds its part. The
// package xbt/ re-exports what users call.
#include "python/binding.h"

namespace xbt::python {

PyObject* WarningCategory() {
  static PyObject* const category =
      PyErr_NewExceptionWithDoc("xbt.XbtWarning",
                                "What a reader or a writer has to say about a file or a cast.",
                                PyExc_UserWarning, nullptr);
  return category;
}

}  // namespace xbt::python

PYBIND11_MODULE(_xbt, m) {
  namespace python = xbt::python;
  m.doc() = "The XBT toolkit's library: casts, quality control, sound speed and the writers.";
  m.attr("__version__") = XBT_MODULE_VERSION;
  // What a reader or writer has to say about a file, one warning per line.
  m.attr("XbtWarning") = pybind11::handle(python::WarningCategory());
  python::BindCasts(m);
  python::BindReading(m);
  python::BindQc(m);
  python::BindSoundSpeed(m);
  python::BindWriters(m);
  python::BindCorrections(m);
}

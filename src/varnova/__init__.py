"""varnova: mathematical optimization models written symbolically, with a C++ core.

The compiled core, ``varnova._core``, holds every class and function; this package presents
them as one module, ``varnova``, with the names of ``__all__``. What is naturally Python lives
beside it in ordinary modules: ``varnova.solvers`` hands problems to the solvers of PyPI.
"""

from varnova._core import *  # noqa: F401,F403  (the names of __all__, in their order)
from varnova._core import __all__, __version__  # noqa: F401

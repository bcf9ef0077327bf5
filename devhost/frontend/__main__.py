"""The front end's start: python3 devhost/frontend LISTEN_PORT UPSTREAM_PORT ...
(frontend.server has the usage). Its packages are devhost's own folders."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from frontend.server import main  # noqa: E402

sys.exit(main(sys.argv))

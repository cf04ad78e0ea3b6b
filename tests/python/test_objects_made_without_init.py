"""Objects of the bound classes made without __init__ (Cls.__new__(Cls)): every
method, operator and attribute of both modules refuses them with TypeError
naming the class, called on such an object or given one as an argument, and
nothing else happens. Each case runs in a child interpreter of its own, so that
a crash fails its case instead of ending the run."""
import concurrent.futures
import json
import operator
import re
import subprocess
import sys
import unittest

import zorvex3  # first, so that tavrin_service's signatures name the program type by its Python name
import tavrin_service
from test_tavrin_service_methods import signatures

MODULES = {"zorvex3": zorvex3, "tavrin_service": tavrin_service}
CLASSES = {"QGate", "QMeasure", "QCircuit", "QProg", "TavrinNoiseParams", "ErrorCode", "QTavrinServiceBase"}
# Called through the operator, as a program does.
OPERATORS = {"__lshift__": operator.lshift}
# They give an object its value rather than use it.
MAKERS = {"__init__", "__setstate__"}
PLAIN_SAMPLES = {"str": "x", "int": 0, "bool": True, "float": 0.5, "List[int]": [0], "List[str]": ["x"]}
CLASS_TYPE = re.compile(r"^(List\[)?(?:zorvex3\.|tavrin_service\.|Zorvex3::|QTavrinOS::)(\w+)\]?$")
CHILD_TIME_LIMIT = 120
# Marks the child's report among what the native code writes to standard output.
REPORT = "outcomes: "


def made_without_init(cls):
    return cls.__new__(cls)


def initialised(class_name):
    """An object of the class with its value, for the classes whose objects
    Python can make."""
    if class_name == "QTavrinServiceBase":
        # Refused at once (no port): no network, and calls fail fast.
        return tavrin_service.QTavrinServiceBase("http://127.0.0.1", False, api_key="k")
    return {"QProg": zorvex3.QProg, "QCircuit": zorvex3.QCircuit, "QGate": lambda: zorvex3.H(0),
            "QMeasure": lambda: zorvex3.measure(0, 0),
            "ErrorCode": lambda: tavrin_service.ErrorCode.NO_ERROR_FOUND}[class_name]()


def class_named(class_name):
    return next(getattr(m, class_name) for m in MODULES.values() if hasattr(m, class_name))


def parameter_class(kind, owner):
    """The bound class a parameter takes (also as list items) and whether it
    is a list; None for plain types. pybind11 types an enumeration's other
    operand as object."""
    if kind == "object":
        return owner, False
    match = CLASS_TYPE.match(kind)
    return (match.group(2), bool(match.group(1))) if match else (None, False)


def sample(kind, owner, without_init=False):
    class_name, is_list = parameter_class(kind, owner)
    if class_name is None:
        return PLAIN_SAMPLES[kind]
    value = made_without_init(class_named(class_name)) if without_init else initialised(class_name)
    return [value] if is_list else value


def parameters(owner, member, overload):
    function = getattr(class_named(owner), member)
    return signatures(function)[overload][0][1:]  # after self


def arguments(owner, params, without_init_at=None):
    """Values for the parameters that have no default; the one at
    `without_init_at` (if any) is an object made without __init__."""
    return [sample(kind, owner, i == without_init_at) for i, (_, kind, default) in enumerate(params)
            if default is None]


def run_case(case):
    """Performs one case (in the child) and returns what it raised."""
    from shortened_waits import shorten_waits
    shorten_waits()
    kind, owner, member = case["kind"], case["class"], case["member"]
    cls = class_named(owner)
    if kind == "get":
        call = lambda: getattr(made_without_init(cls), member)
    elif kind == "set":
        value_kind = signatures(getattr(cls, member).fset)[0][0][1][1]  # the type of the setter's value
        call = lambda: setattr(made_without_init(cls), member, sample(value_kind, owner))
    else:
        params = parameters(owner, member, case["overload"])
        on_self = kind == "self"
        args = arguments(owner, params, None if on_self else case["argument"])
        target = made_without_init(cls) if on_self else (None if member == "__init__" else initialised(owner))
        if member == "__init__":
            call = lambda: cls(*args)
        elif member in OPERATORS:
            call = lambda: OPERATORS[member](target, *args)
        else:
            call = lambda: getattr(target, member)(*args)
    outcomes = []
    # Twice: a refused object must stay refused, not be given a value by the first attempt.
    for _ in range(2):
        try:
            call()
            outcomes.append({"raised": None})
        except Exception as error:
            outcomes.append({"raised": type(error).__name__, "message": str(error)})
    return outcomes


def all_cases():
    """Every member of every bound class on an object made without __init__,
    and every parameter of a bound class given such an object."""
    cases = []
    for module in MODULES.values():
        for owner, cls in vars(module).items():
            if not isinstance(cls, type):
                continue
            for member, value in vars(cls).items():
                if type(value) is property:
                    cases.append({"kind": "get", "class": owner, "member": member, "refused": owner})
                    if value.fset is not None:
                        cases.append({"kind": "set", "class": owner, "member": member, "refused": owner})
                    continue
                if not callable(value) or isinstance(value, type) or isinstance(value, cls):
                    continue
                for overload in range(len(signatures(value))):
                    base = {"class": owner, "member": member, "overload": overload}
                    if member not in MAKERS:
                        cases.append(dict(base, kind="self", refused=owner))
                    for index, (_, kind, _) in enumerate(parameters(owner, member, overload)):
                        refused, _ = parameter_class(kind, owner)
                        if refused is not None:
                            cases.append(dict(base, kind="argument", argument=index, refused=refused))
    return cases


def run_child(case):
    """The child's exit status, its outcomes (None when it reported none) and
    the end of its standard error."""
    try:
        child = subprocess.run([sys.executable, __file__, json.dumps(case)], capture_output=True, text=True,
                               errors="replace", timeout=CHILD_TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return None, None, "no end within %d s" % CHILD_TIME_LIMIT
    reports = [line[len(REPORT):] for line in child.stdout.splitlines() if line.startswith(REPORT)]
    return child.returncode, json.loads(reports[-1]) if reports else None, child.stderr[-2000:]


class ObjectsMadeWithoutInitTest(unittest.TestCase):
    def test_the_modules_expose_these_classes(self):
        exposed = {name for module in MODULES.values() for name, value in vars(module).items()
                   if isinstance(value, type)}
        self.assertEqual(exposed, CLASSES)

    def test_every_member_refuses_them_with_type_error(self):
        cases = all_cases()
        members = {(case["class"], case["member"]) for case in cases}
        # The enumeration reaches the members the fault was seen in.
        for expected in [("QProg", "__lshift__"), ("QProg", "halvetir"), ("QProg", "__init__"),
                         ("QCircuit", "__lshift__"), ("QTavrinServiceBase", "run"),
                         ("QTavrinServiceBase", "get_measure_result"), ("TavrinNoiseParams", "noise_model")]:
            self.assertIn(expected, members)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(run_child, cases))
        for case, (status, outcomes, stderr) in zip(cases, results):
            with self.subTest(**{k: v for k, v in case.items() if k != "refused"}):
                self.assertEqual(status, 0, stderr)
                self.assertIsNotNone(outcomes, stderr)
                for outcome in outcomes:
                    self.assertEqual(outcome["raised"], "TypeError", outcome)
                    self.assertRegex(outcome["message"], r"\b%s object is not initialised\b" % case["refused"])


if __name__ == "__main__" and len(sys.argv) == 2 and sys.argv[1].startswith("{"):
    print(REPORT + json.dumps(run_case(json.loads(sys.argv[1]))))
elif __name__ == "__main__":
    unittest.main()

program Control;
var
  i, j, n: Integer;
  s: string;
  b: Boolean;

function Fib(N: Integer): Integer; forward;

function Fib(N: Integer): Integer;
begin
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
end;

function IsEven(N: Integer): Boolean; forward;

function IsOdd(N: Integer): Boolean;
begin
  if N = 0 then
    IsOdd := False
  else
    IsOdd := IsEven(N - 1);
end;

function IsEven(N: Integer): Boolean;
begin
  if N = 0 then
    Result := True
  else
    Result := IsOdd(N - 1);
end;

function Counter(Start: Integer): Integer;
var
  total: Integer;

  procedure Add(V: Integer);
  begin
    total := total + V;
  end;

  function Twice(V: Integer): Integer;
    function Inner: Integer;
    begin
      Inner := V * 2 + total;
    end;
  begin
    Result := Inner;
  end;

begin
  total := Start;
  Add(5);
  Add(10);
  Result := Twice(total);
end;

procedure Swap(var A, B: Integer);
var
  t: Integer;
begin
  t := A;
  A := B;
  B := t;
end;

procedure Split(const S: string; out Left, Right: string);
var
  p: Integer;
begin
  p := Pos('=', S);
  Left := Copy(S, 1, p - 1);
  Right := Copy(S, p + 1, Length(S));
end;

function Classify(N: Integer): string;
begin
  case N of
    0: Result := 'zero';
    1, 2, 3: Result := 'small';
    4..9: Result := 'medium';
    -9..-1: Result := 'negative';
  else
    Result := 'large';
  end;
end;

begin
  Writeln(IntToStr(Fib(15)));
  if IsEven(10) and IsOdd(7) and not IsEven(3) then
    Writeln('mutual recursion');
  Writeln(IntToStr(Counter(1)));
  i := 1; j := 2;
  Swap(i, j);
  Writeln(IntToStr(i) + IntToStr(j));
  Split('key=value', s, s);
  Writeln(s);
  Writeln(Classify(0) + ' ' + Classify(2) + ' ' + Classify(7) + ' ' + Classify(-3) + ' ' + Classify(100));
  n := 0;
  i := 0;
  while i < 10 do
  begin
    Inc(i);
    if i mod 2 = 0 then
      Continue;
    if i > 7 then
      Break;
    n := n + i;
  end;
  Writeln(IntToStr(n) + ' ' + IntToStr(i));
  n := 0;
  repeat
    Inc(n, 3);
  until n > 10;
  Writeln(IntToStr(n));
  s := '';
  for i := 5 downto 1 do
    s := s + IntToStr(i);
  Writeln(s);
  s := '';
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      if j = 2 then
        Continue;
      if i = 3 then
        Break;
      s := s + IntToStr(i) + IntToStr(j) + ' ';
    end;
  Writeln(s);
  n := 0;
  for i := 10 to 1 do
    Inc(n);
  Writeln(IntToStr(n));
  j := 0;
  b := (1 < 2) or (1 div j = 0);
  if b then Writeln('short-circuit or');
  b := (1 > 2) and (1 div j = 0);
  if not b then Writeln('short-circuit and');
  if (3 > 2) xor (2 > 1) then Writeln('xor true') else Writeln('xor false');
  i := 0;
  repeat
    i := i + 1;
    if i = 2 then Continue;
    if i = 4 then Break;
  until False;
  Writeln(IntToStr(i));
end.

program VariantsMisc;
type
  TSize = record
    W, H: Double;
  end;
  TKind = (kSmall, kMedium, kLarge);

const
  Labels: array[TKind] of string = ('S', 'M', 'L');
  Primes: array[0..4] of Integer = (2, 3, 5, 7, 11);
  Unit1: TSize = (W: 210; H: 297);
  Greeting = 'Hi';
  Limit = 10 * 2 + 1;

var
  v, w: Variant;
  i, n: Integer;
  s: string;
  k: TKind;
  sz: TSize;
  c: Char;
  d: Double;

function Describe(const Args: array of const): string;
begin
  Result := IntToStr(Length(Args));
end;

function Area(const S: TSize): Double;
begin
  Result := S.W * S.H;
end;

function Scaled(const S: TSize; F: Double = 2): TSize;
begin
  Result.W := S.W * F;
  Result.H := S.H * F;
end;

function FirstOver(N: Integer): Integer;
var
  k: Integer;
begin
  for k := Low(Primes) to High(Primes) do
    if Primes[k] > N then
      Exit(Primes[k]);
  Result := -1;
end;

begin
  v := 12;
  w := 30;
  i := v + w;
  Writeln(IntToStr(i));
  v := 'abc';
  s := v + 'def';
  Writeln(s);
  v := 2.5;
  d := v * 2;
  Writeln(FloatToStr(d));
  v := True;
  if v then Writeln('variant true');
  v := 7;
  if v > 5 then Writeln('variant compare');
  s := v;
  Writeln(s + '!');
  for k := Low(TKind) to High(TKind) do
    s := s + Labels[k];
  Writeln(s);
  n := 0;
  for i := 0 to High(Primes) do
    n := n + Primes[i];
  Writeln(IntToStr(n) + ' ' + IntToStr(Limit) + ' ' + Greeting);
  Writeln(FloatToStr(Area(Unit1)) + ' ' + FloatToStr(Area(Scaled(Unit1))) + ' ' + FloatToStr(Scaled(Unit1, 0.5).W));
  sz := Unit1;
  with sz do
  begin
    W := W + 1;
    H := H - 1;
  end;
  Writeln(FloatToStr(sz.W) + 'x' + FloatToStr(sz.H) + ' ' + FloatToStr(Unit1.W));
  Writeln(IntToStr(FirstOver(4)) + ' ' + IntToStr(FirstOver(100)));
  Writeln(Describe([1, 'two', 3.0, True]) + Describe([]));
  c := 'a';
  Inc(c, 2);
  s := '';
  while c <= 'g' do
  begin
    s := s + c;
    c := Succ(c);
  end;
  Writeln(s + ' ' + IntToStr(Ord(c)));
  s := 'The quick brown fox';
  n := 0;
  for i := 1 to Length(s) do
    if s[i] = ' ' then
      Inc(n);
  Writeln(IntToStr(n + 1) + ' words');
  Writeln(Format('%s-%d-%.1f-%s', [Labels[kLarge], Ord(kMedium), Area(Unit1) / 1000, Copy(s, 5, 5)]));
end.
